#pragma once

#include <QDialog>

#include <cstdint>

class MarkerList;
class QListWidget;
class QPushButton;

// "Manage Frequency Markers": lists the markers (sorted as text, "1000" before "440") and adds or
// deletes them. UI thread only. Every Add New and Delete changes the caller's list at once; neither
// OK nor Cancel undoes them. The caller saves the list after exec() returns, whichever way.
class DlgMarkerManager : public QDialog {
    Q_OBJECT
public:
    // pMarkers: the caller's list, neither owned nor copied; must outlive the dialog.
    DlgMarkerManager(QWidget* parent, MarkerList* pMarkers);

    QListWidget* MarkerListBox() const { return _lbMarkers; }
    QPushButton* AddNewButton() const { return _pAddNew; }
    QPushButton* DeleteButton() const { return _pDelete; }
    QPushButton* OkButton() const { return _pOk; }
    QPushButton* CancelButton() const { return _pCancel; }

    // Rebuilds the list box from the marker list.
    void RefillList();

public slots:
    // Add New: asks for a frequency and appends it unless the list holds it already.
    void OnAddNew();
    // Delete: removes every marker equal to the selected line's value.
    void OnDelete();

protected:
    // Asks the user for a new frequency; true with *pFrequency set when one was given. Runs
    // "Define New Marker" modally; tests override it to answer without a nested modal loop.
    virtual bool AskNewFrequency(int32_t* pFrequency);

private:
    MarkerList* _pMarkers;
    QListWidget* _lbMarkers; // list box 1000; this and the buttons are owned by the dialog
    QPushButton* _pOk;
    QPushButton* _pCancel;
    QPushButton* _pAddNew;
    QPushButton* _pDelete;
};
