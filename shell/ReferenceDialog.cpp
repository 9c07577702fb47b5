/*
 * Shows the trace store as a checkable list and passes each user action to the editor by trace id.
 * The list is a copy, never the authority: after a toggle, rename or delete, Refill rebuilds it
 * from the store, so a refused change springs back to what is stored. Ids travel in the items'
 * user data, and 0 means no trace. Selection drives the name field and the buttons, which are
 * enabled only while the selected id is found in the store.
 */
#include "shell/ReferenceDialog.h"

#include "display/geometry/Contrast.h"
#include "shell/ReferenceEditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// "live, 48000 Hz, 8192 points" from what the trace says of itself.
QString Details(const Trace& trace) {
    const TraceFacts& facts = trace.Facts();
    QStringList parts{QString::fromLatin1(TraceKindName(facts._kind))};
    // A trace that states no sample rate or size simply lacks that part; the frequency span is
    // always given.
    if (facts._dSampleRate > 0)
        parts << QStringLiteral("%1 Hz").arg(facts._dSampleRate);
    if (facts._nPoints > 0)
        parts << QStringLiteral("%1 points").arg(facts._nPoints);
    // Significant digits: 5.859375 reads "5.859". The upper end gets five because with four, 24000
    // would turn into "2.4e+04".
    parts << QStringLiteral("%1 to %2 Hz")
                 .arg(trace.LowestFrequency(), 0, 'g', 4)
                 .arg(trace.HighestFrequency(), 0, 'g', 5);
    return parts.join(QStringLiteral(", "));
}

} // namespace

ReferenceDialog::ReferenceDialog(QWidget* parent, ReferenceEditor& editor)
    : QDialog(parent), _editor(editor) {
    setWindowTitle(QStringLiteral("References"));
    auto* layout = new QVBoxLayout(this);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("References"));
    // The store's own background-independent colours read on the display's dark background.
    _list->setStyleSheet(QStringLiteral("QListWidget { background: rgb(0, 0, 64); }"));
    layout->addWidget(_list);
    auto* row = new QHBoxLayout;
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("Name"));
    _rename = new QPushButton(QStringLiteral("&Rename"), this);
    _delete = new QPushButton(QStringLiteral("&Delete"), this);
    _export = new QPushButton(QStringLiteral("&Export..."), this);
    row->addWidget(_name, 1);
    row->addWidget(_rename);
    row->addWidget(_delete);
    row->addWidget(_export);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    // Close has the reject role, so this one connection serves the button.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_list, &QListWidget::itemChanged, this, &ReferenceDialog::OnItemChanged);
    connect(_list, &QListWidget::currentRowChanged, this, &ReferenceDialog::OnSelectionChanged);
    connect(_rename, &QPushButton::clicked, this, &ReferenceDialog::OnRename);
    connect(_name, &QLineEdit::returnPressed, this, &ReferenceDialog::OnRename);
    connect(_delete, &QPushButton::clicked, this, &ReferenceDialog::OnDelete);
    connect(_export, &QPushButton::clicked, this, &ReferenceDialog::OnExport);
    resize(520, 300);
    // Last, because filling the list runs OnSelectionChanged, which uses the name field and all
    // three buttons.
    Refill();
}

void ReferenceDialog::Refill(uint64_t select) {
    // The items below belong to the list from their construction, so setting their data and check
    // state emits itemChanged; the flag makes OnItemChanged ignore that instead of writing back to
    // the store.
    _bFilling = true;
    _list->clear();
    int selectRow = 0;
    for (const TraceStore::Entry& entry : _editor.Store().Entries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry._pTrace->Name()) +
                                             QStringLiteral("  (") + Details(*entry._pTrace) +
                                             QLatin1Char(')'),
                                         _list);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(entry._nId));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry._bShown ? Qt::Checked : Qt::Unchecked);
        // The colour index wraps around the palette, as in ReferenceEditor::Overlay, so a line
        // here and its curve have the same colour.
        const Rgb rgb = Contrast::kReferenceColours[size_t(entry._iColour) %
                                                    std::size(Contrast::kReferenceColours)];
        item->setForeground(QColor(rgb.r, rgb.g, rgb.b));
        if (entry._nId == select)
            selectRow = _list->count() - 1;
    }
    _bFilling = false;
    _list->setCurrentRow(_list->count() > 0 ? selectRow : -1);
    // Called outright because setCurrentRow signals only a changed row; a rename that keeps the
    // row must still refresh the name field.
    OnSelectionChanged();
}

uint64_t ReferenceDialog::SelectedId() const {
    const QListWidgetItem* item = _list->currentItem();
    return item ? item->data(Qt::UserRole).toULongLong() : 0;
}

void ReferenceDialog::OnSelectionChanged() {
    const uint64_t id = SelectedId();
    const TraceStore::Entry* entry = id ? _editor.Store().Find(id) : nullptr;
    _name->setText(entry ? QString::fromStdString(entry->_pTrace->Name()) : QString());
    for (QWidget* w : {static_cast<QWidget*>(_name), static_cast<QWidget*>(_rename),
                       static_cast<QWidget*>(_delete), static_cast<QWidget*>(_export)})
        w->setEnabled(entry != nullptr);
}

void ReferenceDialog::OnItemChanged(QListWidgetItem* item) {
    if (_bFilling || !item)
        return;
    // The id is read out first, since Refill destroys the item.
    const uint64_t id = item->data(Qt::UserRole).toULongLong();
    _editor.SetShown(id, item->checkState() == Qt::Checked);
    Refill(id);
}

void ReferenceDialog::OnRename() {
    const uint64_t id = SelectedId();
    if (id == 0)
        return;
    _editor.Rename(id, _name->text());
    // Runs after a failure too, which puts the stored name back into the field.
    Refill(id);
}

void ReferenceDialog::OnDelete() {
    const uint64_t id = SelectedId();
    const TraceStore::Entry* entry = id ? _editor.Store().Find(id) : nullptr;
    if (!entry)
        return;
    // A deleted reference's file is gone for good: asked first, No by default.
    const QString name = QString::fromStdString(entry->_pTrace->Name());
    if (QMessageBox::question(this, QStringLiteral("Delete Reference"),
                              QStringLiteral("Delete the reference \u201C%1\u201D? Its file is "
                                             "removed from the traces folder.")
                                  .arg(name),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // Keeps the selection in place: deleting row 1 of four selects the line that moved up to row
    // 1, while deleting the last, row 3, gives min(3, 2) = 2. If the removal failed, the same line
    // is selected again.
    const int row = _list->currentRow();
    _editor.Remove(id);
    Refill();
    if (_list->count() > 0)
        _list->setCurrentRow(std::min(row, _list->count() - 1));
}

void ReferenceDialog::OnExport() {
    const uint64_t id = SelectedId();
    const TraceStore::Entry* entry = id ? _editor.Store().Find(id) : nullptr;
    if (!entry)
        return;
    // The entry serves only to suggest a file name; Export looks the id up again once the chooser
    // has returned. An empty path means the user cancelled.
    const QString path = _editor.ChooseFile()(
        this, true, QString::fromStdString(entry->_pTrace->Name()) + QStringLiteral(".csv"));
    if (!path.isEmpty())
        _editor.Export(id, path);
}
