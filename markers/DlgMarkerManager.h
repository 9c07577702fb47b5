#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class MarkerList;
class QListWidget;
class QPushButton;

// "Manage Frequency Markers": lists the markers in numeric order and adds, edits or deletes them.
// UI thread only. Every Add New, Edit and Delete changes the caller's list at once; neither OK
// nor Cancel undoes them. The caller saves the list after exec() returns, whichever way.
//
// Add New and Edit ask with "Define New Marker" (DlgNewMarker), which takes whole hertz from 1 to
// half the sample rate and refuses a frequency that is a marker already. A line is edited by
// double-clicking it or with Edit; the Delete key deletes the selected line like the button. After
// a change the changed line stays selected; after a delete, its neighbour (the next line, or the
// previous one at the end). The list keeps its own order (the file's); only the box is sorted.
class DlgMarkerManager : public QDialog {
    Q_OBJECT
public:
    // pMarkers: the caller's list, neither owned nor copied; must outlive the dialog.
    // sampleRateHz: the rate of the spectrum the markers are drawn on; sets the highest frequency
    // accepted (MaxMarkerHz).
    DlgMarkerManager(QWidget* parent, MarkerList* pMarkers, uint32_t sampleRateHz);

    QListWidget* MarkerListBox() const { return _lbMarkers; }
    QPushButton* AddNewButton() const { return _pAddNew; }
    QPushButton* EditButton() const { return _pEdit; }
    QPushButton* DeleteButton() const { return _pDelete; }
    QPushButton* OkButton() const { return _pOk; }
    QPushButton* CancelButton() const { return _pCancel; }

    // Rebuilds the list box from the marker list, in numeric order, and selects the first line
    // showing select (none when it is empty or not there).
    void RefillList(std::optional<int32_t> select = std::nullopt);

public slots:
    // Add New: asks for a frequency and appends it to the list.
    void OnAddNew();
    // Edit (or a double-click): asks for a new frequency for the selected line's marker and puts
    // it in that marker's place in the list.
    void OnEdit();
    // Delete (or the Delete key): removes every marker equal to the selected line's value.
    void OnDelete();

protected:
    // Asks the user for a frequency; true with *pFrequency set when one was given. editing: the
    // marker being changed, none for a new one. Runs DlgNewMarker modally; tests override it to
    // answer without a nested modal loop.
    virtual bool AskFrequency(std::optional<int32_t> editing, int32_t* pFrequency);
    // The Delete key on the list box.
    bool eventFilter(QObject* watched, QEvent* event) override;

    const int32_t _iMaxHz; // the highest frequency a marker may have

private:
    std::optional<int32_t> SelectedValue() const;
    void UpdateButtons();

    MarkerList* _pMarkers;
    QListWidget* _lbMarkers; // list box 1000; this and the buttons are owned by the dialog
    QPushButton* _pOk;
    QPushButton* _pCancel;
    QPushButton* _pAddNew;
    QPushButton* _pEdit;
    QPushButton* _pDelete;
};
