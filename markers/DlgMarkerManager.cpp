/*
 * Builds a fixed-size modal dialog around a sorted view of the caller's marker list. Add, edit and
 * delete change that list first and then rebuild the box from it, so a row carries nothing but its
 * marker's value. The selected row is the shared input: SelectedValue reads it for editing and
 * deleting, and UpdateButtons derives the enabled state of both buttons from it. New frequencies
 * come through AskFrequency, which hands the current values to a nested DlgNewMarker.
 */
#include "markers/DlgMarkerManager.h"

#include "markers/DialogUnits.h"
#include "markers/DlgNewMarker.h"
#include "markers/MarkerList.h"
#include "markers/ParseFrequency.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

DlgMarkerManager::DlgMarkerManager(QWidget* parent, MarkerList* pMarkers, uint32_t sampleRateHz)
    : QDialog(parent), _iMaxHz(MaxMarkerHz(sampleRateHz)), _pMarkers(pMarkers) {
    setWindowTitle(QStringLiteral("Manage Frequency Markers"));
    setModal(true);
    const DialogUnits du(font());
    setFixedSize(du.X(187), du.Y(176));

    // Created in tab order.
    _pOk = new QPushButton(QStringLiteral("OK"), this);
    _pOk->setObjectName(QStringLiteral("okButton"));
    _pOk->setDefault(true);
    _pOk->setGeometry(du.Rect(128, 81, 50, 14));

    _pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    _pCancel->setObjectName(QStringLiteral("cancelButton"));
    _pCancel->setGeometry(du.Rect(128, 98, 50, 14));

    _lbMarkers = new QListWidget(this);
    _lbMarkers->setObjectName(QStringLiteral("markerList"));
    _lbMarkers->setGeometry(du.Rect(7, 18, 96, 151));

    auto* label = new QLabel(QStringLiteral("Markers"), this);
    label->setGeometry(du.Rect(7, 7, 70, 8));

    _pAddNew = new QPushButton(QStringLiteral("Add New"), this);
    _pAddNew->setObjectName(QStringLiteral("addNewButton"));
    _pAddNew->setGeometry(du.Rect(128, 24, 50, 14));

    _pEdit = new QPushButton(QStringLiteral("Edit"), this);
    _pEdit->setObjectName(QStringLiteral("editButton"));
    _pEdit->setGeometry(du.Rect(128, 41, 50, 14));

    _pDelete = new QPushButton(QStringLiteral("Delete"), this);
    _pDelete->setObjectName(QStringLiteral("deleteButton"));
    _pDelete->setGeometry(du.Rect(128, 58, 50, 14));

    // Only OK is a default button: Enter anywhere closes the dialog with OK.
    for (QPushButton* button : {_pCancel, _pAddNew, _pEdit, _pDelete})
        button->setAutoDefault(false);

    connect(_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_pAddNew, &QPushButton::clicked, this, &DlgMarkerManager::OnAddNew);
    connect(_pEdit, &QPushButton::clicked, this, &DlgMarkerManager::OnEdit);
    connect(_pDelete, &QPushButton::clicked, this, &DlgMarkerManager::OnDelete);
    // The signal's item argument is dropped; OnEdit works from the selection, as it does for the
    // button.
    connect(_lbMarkers, &QListWidget::itemDoubleClicked, this, &DlgMarkerManager::OnEdit);
    connect(_lbMarkers, &QListWidget::itemSelectionChanged, this, &DlgMarkerManager::UpdateButtons);
    _lbMarkers->installEventFilter(this);

    // Needs _pEdit and _pDelete to exist, because it ends in UpdateButtons. Nothing is selected
    // yet, so both start disabled.
    RefillList();
    _pOk->setFocus();
}

void DlgMarkerManager::RefillList(std::optional<int32_t> select) {
    std::vector<int32_t> values = _pMarkers->Values();
    std::sort(values.begin(), values.end());
    _lbMarkers->clear();
    for (const int32_t marker : values) {
        // Passing the list box as parent appends the item and gives the box ownership, so clear()
        // deletes it on the next refill.
        auto* item = new QListWidgetItem(QString::number(marker), _lbMarkers);
        // The number is kept beside the text so that SelectedValue and OnDelete need not parse
        // what is displayed.
        item->setData(Qt::UserRole, marker);
    }
    // Row numbers equal indexes in the sorted copy: with 100, 440, 440, 2600 and select 440, row 1
    // is chosen.
    const auto at = select ? std::find(values.begin(), values.end(), *select) : values.end();
    if (at != values.end())
        _lbMarkers->setCurrentRow(int(at - values.begin()));
    // Called directly rather than left to the selection signal, so the buttons are also right when
    // no row gets selected.
    UpdateButtons();
}

bool DlgMarkerManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _lbMarkers && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        // The key is consumed even when nothing is selected; OnDelete then returns without a
        // change.
        OnDelete();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<int32_t> DlgMarkerManager::SelectedValue() const {
    const QList<QListWidgetItem*> selected = _lbMarkers->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->data(Qt::UserRole).toInt();
}

void DlgMarkerManager::UpdateButtons() {
    const bool selected = SelectedValue().has_value();
    _pEdit->setEnabled(selected);
    _pDelete->setEnabled(selected);
}

bool DlgMarkerManager::AskFrequency(std::optional<int32_t> editing, int32_t* pFrequency) {
    DlgNewMarker dialog(this, pFrequency, _iMaxHz, _pMarkers->Values(), editing);
    return dialog.exec() == QDialog::Accepted;
}

void DlgMarkerManager::OnAddNew() {
    int32_t frequency = 0;
    if (!AskFrequency(std::nullopt, &frequency))
        return;
    _pMarkers->AddUnique(frequency);
    RefillList(frequency);
}

void DlgMarkerManager::OnEdit() {
    const std::optional<int32_t> old = SelectedValue();
    int32_t frequency = 0;
    // The selection is tested first, so no dialog opens without a marker to edit.
    if (!old || !AskFrequency(old, &frequency))
        return;
    // When Replace returns false the box is left as it is, selection included.
    if (_pMarkers->Replace(*old, frequency))
        RefillList(frequency);
}

void DlgMarkerManager::OnDelete() {
    const std::optional<int32_t> value = SelectedValue();
    if (!value)
        return;
    // Lines are sorted, so the value's first line is where its neighbour moves up to.
    int row = 0;
    // The row must be found before RefillList drops the selection. In 100, 440, 440, 2600,
    // deleting 440 gives row 1, which shows 2600 after the refill.
    while (row < _lbMarkers->count() && _lbMarkers->item(row)->data(Qt::UserRole).toInt() != *value)
        ++row;
    _pMarkers->RemoveAll(*value);
    RefillList();
    // The count check also keeps clamp valid, since an empty box would give it an upper bound of
    // -1. Deleting the last of three lines leaves row 2, clamped to 1.
    if (_lbMarkers->count() > 0)
        _lbMarkers->setCurrentRow(std::clamp(row, 0, _lbMarkers->count() - 1));
}
