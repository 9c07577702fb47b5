#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

// "Define New Marker": asks for one frequency in hertz. UI thread only.
// exec() returns Accepted only after *pFrequency was written; OK on an empty text does nothing and
// the dialog stays open. The text is read by ParseFrequency (no other validation).
class DlgNewMarker : public QDialog {
    Q_OBJECT
public:
    // pFrequency: the caller's, must outlive the dialog.
    DlgNewMarker(QWidget* parent, int32_t* pFrequency);

    QLineEdit* FrequencyEdit() const { return _pEdit; }
    QPushButton* OkButton() const { return _pOk; }
    QPushButton* CancelButton() const { return _pCancel; }

public slots:
    // OK (button or Enter).
    void accept() override;

private:
    int32_t* _pFrequency;
    QLineEdit* _pEdit;     // edit 1003, owned by the dialog
    QPushButton* _pOk;     // owned by the dialog
    QPushButton* _pCancel; // owned by the dialog
};
