#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class ReferenceEditor;

// "References": the stored reference traces, one line each with a check box that shows or hides
// it on the spectrum, its name in its colour and what it was made with (kind, rate, size). Below
// the list a name field and Rename, Delete (after a question naming the reference, No by
// default) and Export; Close. Every change goes through the
// editor at once (and so to the disk and the spectrum); a change that fails is said by the
// editor and the list shows the store as it stands.
//
// UI thread only. The editor must outlive the dialog.
class ReferenceDialog : public QDialog {
    Q_OBJECT
public:
    ReferenceDialog(QWidget* parent, ReferenceEditor& editor);

    QListWidget* List() const { return _list; }
    QLineEdit* NameEdit() const { return _name; }
    QPushButton* RenameButton() const { return _rename; }
    QPushButton* DeleteButton() const { return _delete; }
    QPushButton* ExportButton() const { return _export; }

    // Rebuilds the list from the store, selecting the line of id (the first line when it is not
    // there).
    void Refill(uint64_t select = 0);

private:
    uint64_t SelectedId() const;
    void OnItemChanged(QListWidgetItem* item);
    void OnSelectionChanged();
    void OnRename();
    void OnDelete();
    void OnExport();

    ReferenceEditor& _editor;
    QListWidget* _list = nullptr;
    QLineEdit* _name = nullptr;
    QPushButton* _rename = nullptr;
    QPushButton* _delete = nullptr;
    QPushButton* _export = nullptr;
    bool _bFilling = false; // Refill's own changes are not the user's
};
