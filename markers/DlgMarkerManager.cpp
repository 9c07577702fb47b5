#include "markers/DlgMarkerManager.h"

#include "markers/DialogUnits.h"
#include "markers/DlgNewMarker.h"
#include "markers/MarkerList.h"
#include "markers/ParseFrequency.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

DlgMarkerManager::DlgMarkerManager(QWidget* parent, MarkerList* pMarkers)
    : QDialog(parent), _pMarkers(pMarkers) {
    setWindowTitle(QStringLiteral("Manage Frequency Markers"));
    setModal(true);
    const DialogUnits du(font());
    setFixedSize(du.X(187), du.Y(176));

    // Created in template order, which is also the tab order.
    _pOk = new QPushButton(QStringLiteral("OK"), this);
    _pOk->setObjectName(QStringLiteral("okButton"));
    _pOk->setDefault(true);
    _pOk->setGeometry(du.Rect(128, 71, 50, 14));

    _pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    _pCancel->setObjectName(QStringLiteral("cancelButton"));
    _pCancel->setGeometry(du.Rect(128, 90, 50, 14));

    _lbMarkers = new QListWidget(this);
    _lbMarkers->setObjectName(QStringLiteral("markerList"));
    _lbMarkers->setSortingEnabled(true);
    _lbMarkers->setGeometry(du.Rect(7, 18, 96, 151));

    auto* label = new QLabel(QStringLiteral("Markers"), this);
    label->setGeometry(du.Rect(7, 7, 70, 8));

    _pAddNew = new QPushButton(QStringLiteral("Add New"), this);
    _pAddNew->setObjectName(QStringLiteral("addNewButton"));
    _pAddNew->setGeometry(du.Rect(128, 24, 50, 14));

    _pDelete = new QPushButton(QStringLiteral("Delete"), this);
    _pDelete->setObjectName(QStringLiteral("deleteButton"));
    _pDelete->setGeometry(du.Rect(128, 44, 50, 14));

    // Only OK is a default button: Enter anywhere closes the dialog with OK.
    for (QPushButton* button : {_pCancel, _pAddNew, _pDelete})
        button->setAutoDefault(false);

    connect(_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_pAddNew, &QPushButton::clicked, this, &DlgMarkerManager::OnAddNew);
    connect(_pDelete, &QPushButton::clicked, this, &DlgMarkerManager::OnDelete);

    RefillList();
    _pOk->setFocus();
}

void DlgMarkerManager::RefillList() {
    _lbMarkers->clear();
    for (const int32_t marker : _pMarkers->Values())
        _lbMarkers->addItem(QString::number(marker));
}

bool DlgMarkerManager::AskNewFrequency(int32_t* pFrequency) {
    DlgNewMarker dialog(this, pFrequency);
    return dialog.exec() == QDialog::Accepted;
}

void DlgMarkerManager::OnAddNew() {
    int32_t frequency = 0;
    if (!AskNewFrequency(&frequency))
        return;
    if (_pMarkers->AddUnique(frequency))
        RefillList();
}

void DlgMarkerManager::OnDelete() {
    const QListWidgetItem* selected = _lbMarkers->currentItem();
    if (selected == nullptr || !selected->isSelected())
        return;
    _pMarkers->RemoveAll(ParseFrequency(selected->text()));
    RefillList();
}
