#pragma once
// Drives the desktop program's modal boxes and dialogs as a user would: it waits for each modal
// window to come up, writes down what it shows (and which progress dialog is on the screen
// behind it), then presses a button or types a file name. While work runs it also writes down
// every state of the progress dialog that is painted on the screen.
//
//   TDesktopDriver user;
//   user.PressOk();                     // the About box
//   user.ChooseFile(dir + "/CHART.IIF"); // the file dialog
//   user.PressOk();                     // the notice
//   RunDesktop(...);
//   EXPECT_EQ(user.Seen()[0].Caption, "About");

#include "platform/custom_controls.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/record_widget.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "tests/support/desktop_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A progress dialog as it was on the screen.
struct TMeterView {
    std::string Caption;
    std::string Status;  // control 100
    std::string Counter; // control 102
    int Gauge = -1;      // control 101's position
    bool operator==(const TMeterView&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TMeterView& meter) {
    return out << '"' << meter.Caption << "\" | \"" << meter.Status << "\" | \"" << meter.Counter
               << "\" | " << meter.Gauge;
}

// A modal window as the user saw it.
struct TModalView {
    std::string Kind; // "box" or "file dialog"
    std::string Caption;
    std::string Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;     // the buttons' texts, mnemonics removed
    QStringList NameFilters; // of a file dialog, as its list of types shows them
    QString SelectedFilter;  // the type chosen when it came up
    QString Directory;       // where a file dialog started
    QString FileName;        // the name a file dialog offered
    QWidget* Owner = nullptr;
    std::vector<TMeterView> MetersOnScreen;
};

// The visible progress dialogs (top-level record windows with a gauge) as they are now.
inline std::vector<TMeterView> MetersOnScreen() {
    std::vector<TMeterView> meters;
    for (HWND window : GetTopLevelWindows()) {
        QWidget* widget = TQtBackend::WidgetOf(window);
        HWND gauge = nullptr;
        for (HWND child : window->Children) {
            if (ProcOf<TMeterControl>(child) != nullptr) {
                gauge = child;
            }
        }
        if (widget == nullptr || !widget->isVisible() || gauge == nullptr) {
            continue;
        }
        meters.push_back(
            {widget->windowTitle().toStdString(), GetWindowText(GetDlgItem(window, 100)),
             GetWindowText(GetDlgItem(window, 102)), ProcOf<TMeterControl>(gauge)->Position()});
    }
    return meters;
}

// Calls back whenever a widget is about to paint (what it paints is its record's state now),
// and whenever a modal window comes up, so that it is answered at once, not at the next tick.
class TPaintWatcher : public QObject {
public:
    TPaintWatcher(std::function<void()> painting, std::function<void()> modalShown)
        : Painting(std::move(painting)), ModalShown(std::move(modalShown)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && RecordOfWidget(widget)) {
            Painting();
        } else if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow() &&
                   widget->isModal()) {
            ModalShown();
        }
        return false;
    }

private:
    std::function<void()> Painting;
    std::function<void()> ModalShown;
};

// Into the file dialog's name field as a user types it, with the field focused: the dialog
// leaves the text of a focused field as it is.
inline void TypeFileName(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    edit->setFocus();
    edit->setText(name);
}

inline void PressButton(QFileDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which)->click();
}

// Acts on the modal window of that kind once it is on the screen, from inside its own loop: for
// a test that calls the backend itself and answers what comes up. It stops looking when the
// context goes (a dialog, for a box that may come up over it).
template <typename T>
void WhenModal(std::function<void(T*)> act, QObject* context = QCoreApplication::instance()) {
    QTimer::singleShot(1, context, [act, context] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) {
            WhenModal<T>(act, context);
            return;
        }
        act(modal);
    });
}

class TDesktopDriver {
public:
    using TAction = std::function<void(QWidget* modal)>;

    TDesktopDriver() {
        // The driver may come before the program has started the toolkit.
        StartDesktopToolkit(DesktopArgc(), DesktopArgv());
        Ticker.setInterval(5);
        QObject::connect(&Ticker, &QTimer::timeout, [this] { Tick(); });
        Ticker.start();
        qApp->installEventFilter(&Watcher);
    }
    ~TDesktopDriver() { qApp->removeEventFilter(&Watcher); }
    TDesktopDriver(const TDesktopDriver&) = delete;
    TDesktopDriver& operator=(const TDesktopDriver&) = delete;

    void PressOk() {
        Then([](QWidget* modal) { Press(modal, QMessageBox::Ok); });
    }
    void PressCancel() {
        Then([](QWidget* modal) { Press(modal, QMessageBox::Cancel); });
    }
    // Types the name into the file dialog's name field and presses Open.
    void ChooseFile(const std::string& path) {
        Then([path](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                TypeFileName(dialog, QString::fromStdString(path));
                PressButton(dialog, QDialogButtonBox::Open);
            }
        });
    }
    // Presses Open on the name the file dialog offers.
    void OpenOffered() {
        Then([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                PressButton(dialog, QDialogButtonBox::Open);
            }
        });
    }
    void CancelFileDialog() {
        Then([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                PressButton(dialog, QDialogButtonBox::Cancel);
            }
        });
    }
    void Then(TAction action) { Script.push_back(std::move(action)); }

    const std::vector<TModalView>& Seen() const { return Modals; }
    // Every distinct state of a progress dialog that was on the screen, in order.
    const std::vector<TMeterView>& MeterStates() const { return Meters; }
    // Modal windows that came up when the script had nothing left for them.
    int Unexpected() const { return UnexpectedModals; }

private:
    static void Press(QWidget* modal, QMessageBox::StandardButton which) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box != nullptr && box->button(which) != nullptr) {
            box->button(which)->click();
        }
    }

    static QStringList ButtonTexts(QWidget* modal) {
        QStringList texts;
        for (auto* button : modal->findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                texts.push_back(button->text().remove('&'));
            }
        }
        return texts;
    }

    void NoteMeters() {
        for (const TMeterView& meter : MetersOnScreen()) {
            if (Meters.empty() || !(Meters.back() == meter)) {
                Meters.push_back(meter);
            }
        }
    }

    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == Handled || !modal->isVisible()) {
            return;
        }
        Handled = modal;
        Modals.push_back(Describe(modal));
        if (Script.empty()) {
            ++UnexpectedModals;
            // A box gets OK and any other dialog is cancelled, so that the run goes on.
            if (qobject_cast<QMessageBox*>(modal) != nullptr) {
                Press(modal, QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
            return;
        }
        TAction action = std::move(Script.front());
        Script.pop_front();
        // Pressing from inside the box's own show would end it before it is on the screen.
        QTimer::singleShot(0, modal, [action, modal] { action(modal); });
    }

    static TModalView Describe(QWidget* modal) {
        TModalView view;
        view.Caption = modal->windowTitle().toStdString();
        view.Owner = modal->parentWidget();
        view.MetersOnScreen = MetersOnScreen();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            view.Kind = "box";
            view.Text = box->text().toStdString();
            view.Icon = box->icon();
            view.Buttons = ButtonTexts(modal);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            view.Kind = "file dialog";
            const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            for (int i = 0; i < types->count(); ++i) {
                view.NameFilters.push_back(types->itemText(i));
            }
            view.SelectedFilter = dialog->selectedNameFilter();
            view.Directory = dialog->directory().absolutePath();
            view.FileName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        }
        return view;
    }

    // Answered once the modal window is active: Tick looks for the active modal widget.
    TPaintWatcher Watcher{[this] { NoteMeters(); },
                          [this] { QTimer::singleShot(0, &Ticker, [this] { Tick(); }); }};
    QTimer Ticker;
    QPointer<QWidget> Handled;
    std::deque<TAction> Script;
    std::vector<TModalView> Modals;
    std::vector<TMeterView> Meters;
    int UnexpectedModals = 0;
};
