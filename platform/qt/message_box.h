#pragma once
// The run's message box: its icon, its text and OK (or OK and Cancel), nothing more. The
// toolkit's own box lays out even plain text as a rich-text document, which made each box take
// several milliseconds to come up; this one measures its text once, as a label does.
//
// Enter presses OK; Escape and the window's close button answer as Cancel does, or as OK where
// the box has no Cancel. Ctrl+C copies the caption and the text, so a message can be passed on.

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QString>

class QPushButton;

class TMessageBox : public QDialog {
public:
    TMessageBox(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon,
                bool withCancel);

    const QString& Text() const { return Message; }
    QMessageBox::Icon Icon() const { return Kind; }
    // The box's button of that kind; nullptr where it has none.
    QPushButton* Button(QDialogButtonBox::StandardButton which) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString Message;
    QMessageBox::Icon Kind;
    QDialogButtonBox* Buttons = nullptr;
};
