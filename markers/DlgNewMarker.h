#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// "Define New Marker", or "Edit Marker" when a marker is being changed: asks for one frequency in
// hertz. UI thread only.
// OK (button or Enter) takes the text only when ParseFrequency accepts it for maxHz and it is not
// one of the taken frequencies; otherwise the dialog stays open, the reason (or, for a taken
// frequency, a notice that it is a marker already) is shown beside the field and the text is
// selected for retyping. The reason goes once the text is edited. exec() returns Accepted only
// after *pFrequency was written.
class DlgNewMarker : public QDialog {
    Q_OBJECT
public:
    // pFrequency: the caller's, must outlive the dialog. maxHz: the highest frequency accepted
    // (MaxMarkerHz of the current sample rate). taken: the markers there are. editing: the marker
    // being changed; it starts in the field and may be kept (it is not counted as taken).
    DlgNewMarker(QWidget* parent, int32_t* pFrequency, int32_t maxHz,
                 std::vector<int32_t> taken = {}, std::optional<int32_t> editing = std::nullopt);

    QLineEdit* FrequencyEdit() const { return _pEdit; }
    QLabel* ReasonLabel() const { return _pReason; }
    QPushButton* OkButton() const { return _pOk; }
    QPushButton* CancelButton() const { return _pCancel; }

public slots:
    // OK (button or Enter).
    void accept() override;

private:
    void Refuse(const QString& reason);

    int32_t* _pFrequency;
    const int32_t _iMaxHz;
    const std::vector<int32_t> _vTaken;
    const std::optional<int32_t> _iEditing;
    // Owned by the dialog.
    QLineEdit* _pEdit; // edit 1003
    QLabel* _pReason;  // why the last OK was refused; empty otherwise
    QPushButton* _pOk;
    QPushButton* _pCancel;
};
