/*
 * Keeps entries in the order added, so an index stays valid until RemoveAll.
 */
#include "platform/ribbon/RibbonComboModel.h"

void RibbonComboModel::RemoveAll() {
    _vItems.clear();
    _iCurSel = -1;
    _strShown.clear();
}

// The first data wins: adding "Tone" with 1 and then "TONE" with 2 returns the same index and
// leaves 1 stored.
int RibbonComboModel::Add(const QString& text, qintptr data) {
    const int existing = Find(text);
    if (existing >= 0)
        return existing;
    _vItems.append({text, data});
    return Count() - 1;
}

int RibbonComboModel::Find(const QString& text) const {
    for (int i = 0; i < Count(); ++i)
        if (_vItems[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool RibbonComboModel::Select(int index) {
    if (index < 0 || index >= Count())
        return false;
    _iCurSel = index;
    // The text is copied, so ShownText needs no valid index.
    _strShown = _vItems[index].text;
    return true;
}

QString RibbonComboModel::Text(int index) const {
    return index >= 0 && index < Count() ? _vItems[index].text : QString();
}

qintptr RibbonComboModel::Data(int index) const {
    return index >= 0 && index < Count() ? _vItems[index].data : 0;
}
