// Records become widgets: a window per top-level record, a child widget per control. Controls
// are painted from their records; while a job works no message loop runs, so the changes are
// painted here, at most every PaintInterval, and always before a box comes up or a window goes.

#include "platform/qt/qt_desktop.h"

#include "platform/custom_controls.h"
#include "platform/paint_steps.h"
#include "platform/qt/record_widget.h"
#include "platform/qt/step_painter.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long the backend waits for the desktop to answer a window shown or gone. A window manager
// answers in its own time, and only its answer exposes what is to be painted; a desktop that
// never answers holds the work back this long and no more.
constexpr std::chrono::milliseconds AnswerWait{500};

// Handles what the window system sends until done() says the awaited answer has come.
template <typename TDone> void AwaitDesktop(TDone done) {
    const auto deadline = std::chrono::steady_clock::now() + AnswerWait;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Where windows are drawn for no screen, a window that goes exposes nothing to repaint.
bool ExposesWindowsBeneath() {
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

TRecordWidget* ShownBy(HWND window) {
    return window != nullptr ? static_cast<TRecordWidget*>(window->BackendData) : nullptr;
}

// The dialog fonts of the old desktop ("Helv", "MS Sans Serif") are the desktop's own sans
// serif today; any other face is asked for by name.
QFont DialogFont(int pointSize, std::string_view face) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (face != "Helv" && face != "MS Sans Serif" && !face.empty()) {
        font.setFamily(QString::fromLatin1(face.data(), static_cast<qsizetype>(face.size())));
    }
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

QColor ColorOf(COLORREF color) {
    return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

QIcon IconOf(HICON icon) {
    if (icon == nullptr || icon->Width <= 0 || icon->Height <= 0) {
        return {};
    }
    QImage image(icon->Width, icon->Height, QImage::Format_RGB32);
    for (int y = 0; y < icon->Height; ++y) {
        for (int x = 0; x < icon->Width; ++x) {
            const COLORREF pixel = icon->Pixels[static_cast<std::size_t>(y * icon->Width + x)];
            image.setPixel(x, y, qRgb(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)));
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

QString TextOf(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

} // namespace

TQtBackend::TQtBackend(TDesktopOptions options) : Options(options) {
#ifndef QT_NO_SESSIONMANAGER
    // The session ends: the run stops at its next safe point, and the program then ends.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &SessionEnd,
                     [this](QSessionManager&) { RequestStop(); });
#endif
}

TQtBackend::~TQtBackend() {
    for (HWND window : GetTopLevelWindows()) {
        if (TRecordWidget* widget = ShownBy(window)) {
            ForgetWidgets(window);
            delete widget;
        }
    }
}

QWidget* TQtBackend::WidgetOf(HWND window) {
    return IsWindow(window) ? ShownBy(window) : nullptr;
}

TSize TQtBackend::ScreenSize() {
    if (Options.ScreenSize) {
        return *Options.ScreenSize;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {640, 480};
    }
    return {screen->geometry().width(), screen->geometry().height()};
}

// The window system's base units: the average width of the letters, rounded, and the height of
// the font.
TSize TQtBackend::DialogBaseUnits(int pointSize, std::string_view face) {
    const QFontMetrics metrics(DialogFont(pointSize, face));
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {(letters / 26 + 1) / 2, metrics.height()};
}

// The desktop's frame is known once a framed window has been on the screen; until then, and
// on desktops without a window manager, windows have none.
TSize TQtBackend::FrameSize(std::uint32_t style) {
    if ((style & WS_CAPTION) == 0) {
        return {0, 0};
    }
    return MeasuredFrame;
}

void TQtBackend::WindowCreated(HWND window) {
    if (window->Parent == nullptr) {
        MakeTopLevelWidget(window);
    } else if (ShownBy(window->Parent) != nullptr) {
        MakeChildWidget(window);
    }
}

void TQtBackend::MakeTopLevelWidget(HWND window) {
    if (!ClassNameGiven && !window->IsDialog) {
        // The desktop knows the program by its main window's class (WM_CLASS on X11).
        QCoreApplication::setApplicationName(TextOf(window->ClassName));
        ClassNameGiven = true;
    }
    QWidget* owner = ShownBy(window->Owner);
    const Qt::WindowFlags flags =
        window->IsDialog ? Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint : Qt::Window;
    auto* widget = new TRecordWidget(window, owner, flags);
    window->BackendData = widget;
    if (!window->IsDialog) {
        widget->OnCloseRequest([this] { RequestStop(); });
    }
    widget->setWindowTitle(TextOf(window->Text));
    WNDCLASS description;
    if (window->IsDialog) {
        widget->SetFace(QColorOfStep(PaintColors::DialogFace));
        widget->setFont(DialogFont(window->FontPointSize, window->FontFace));
    } else if (GetClassInfo(window->ClassName, &description)) {
        if (const auto color = BrushColor(description.hbrBackground)) {
            widget->SetFace(ColorOf(*color));
        }
        widget->setWindowIcon(IconOf(description.hIcon));
    }
    PlaceWidget(window);
    for (HWND child : window->Children) {
        MakeChildWidget(child);
    }
}

void TQtBackend::MakeChildWidget(HWND window) {
    if (ShownBy(window) != nullptr) {
        return;
    }
    auto* widget = new TRecordWidget(window, ShownBy(window->Parent), {});
    window->BackendData = widget;
    PlaceWidget(window);
    widget->setVisible((window->Style & WS_VISIBLE) != 0);
    for (HWND child : window->Children) {
        MakeChildWidget(child);
    }
}

// A top-level record's rectangle holds its frame; the widget is its client area.
void TQtBackend::PlaceWidget(HWND window) {
    TRecordWidget* widget = ShownBy(window);
    const TRect& rect = window->Rect;
    if (window->Parent != nullptr) {
        widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        return;
    }
    const TSize frame = FrameSize(window->Style);
    const int width = std::max(1, rect.Width() - frame.cx);
    const int height = std::max(1, rect.Height() - frame.cy);
    widget->move(rect.left, rect.top);
    if (window->IsDialog) {
        widget->setFixedSize(width, height);
    } else {
        widget->resize(width, height);
    }
}

// The window's widget and its children's show nothing of their records any more, and the
// records no longer lead to them.
void TQtBackend::ForgetWidgets(HWND window) {
    if (TRecordWidget* widget = ShownBy(window)) {
        Dirty.erase(widget);
        widget->Forget();
    }
    window->BackendData = nullptr;
    for (HWND child : window->Children) {
        ForgetWidgets(child);
    }
}

void TQtBackend::WindowDestroying(HWND window) {
    TRecordWidget* widget = ShownBy(window);
    if (widget == nullptr) {
        return;
    }
    FlushPainting();
    if (window->Parent == nullptr) {
        // The window leaves the screen now, not when a loop next runs, and what it covered is
        // painted again before the work goes on: no frame or content of it stays behind.
        HideTopLevel(widget);
    }
    ForgetWidgets(window);
    delete widget; // its child widgets go with it
}

// Waits until the windows that the hidden one covered have been exposed, and so painted again,
// once the window manager has taken its frame away.
void TQtBackend::HideTopLevel(TRecordWidget* widget) {
    if (!widget->isVisible()) {
        return;
    }
    const QRect covered = widget->frameGeometry();
    std::vector<std::pair<TRecordWidget*, long>> beneath;
    for (HWND window : GetTopLevelWindows()) {
        TRecordWidget* other = ShownBy(window);
        if (other != nullptr && other != widget && other->isVisible() &&
            other->frameGeometry().intersects(covered)) {
            beneath.emplace_back(other, other->Exposures());
        }
    }
    widget->hide();
    if (beneath.empty() || !ExposesWindowsBeneath()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    AwaitDesktop([&beneath] {
        for (const auto& [other, exposures] : beneath) {
            if (other->Exposures() == exposures) {
                return false;
            }
        }
        return true;
    });
}

void TQtBackend::WindowShown(HWND window, bool visible) {
    TRecordWidget* widget = ShownBy(window);
    if (widget == nullptr) {
        return;
    }
    if (!visible) {
        FlushPainting();
        if (window->Parent == nullptr) {
            HideTopLevel(widget);
        }
    }
    if (visible && window->Parent == nullptr) {
        // Laid out and styled before it is mapped, so that its first frame is its last look.
        widget->ensurePolished();
    }
    widget->setVisible(visible);
    if (visible && window->Parent == nullptr) {
        if (!window->IsDialog) {
            widget->raise();
        }
        // A window shown while work runs must reach the screen, painted, before the work goes
        // on; until it is painted the desktop shows whatever was there before.
        AwaitDesktop([widget] { return widget->Painted(); });
        // Only now does the desktop say how big its frame is; the first framed window is placed
        // again so that it covers its rectangle frame and all. Later windows are placed with
        // that frame before they are shown and stay where they first appear.
        const QSize frame = widget->frameGeometry().size() - widget->size();
        if (MeasuredFrame.cx == 0 && MeasuredFrame.cy == 0 && !frame.isNull()) {
            MeasuredFrame = {frame.width(), frame.height()};
            PlaceWidget(window);
        }
        NotePainting();
    }
}

void TQtBackend::WindowMoved(HWND window) {
    if (ShownBy(window) != nullptr) {
        PlaceWidget(window);
    }
}

void TQtBackend::WindowTextChanged(HWND window) {
    TRecordWidget* widget = ShownBy(window);
    if (widget == nullptr) {
        return;
    }
    if (window->Parent == nullptr) {
        widget->setWindowTitle(TextOf(window->Text));
        return;
    }
    MarkDirty(window);
}

void TQtBackend::WindowInvalidated(HWND window, bool) {
    if (ShownBy(window) != nullptr) {
        MarkDirty(window);
    }
}

void TQtBackend::WindowUpdateNow(HWND) {
    FlushPainting();
}

void TQtBackend::MarkDirty(HWND window) {
    Dirty.insert(ShownBy(window));
    if (PaintingDue()) {
        FlushPainting();
    }
}

void TQtBackend::FlushPainting() {
    if (Dirty.empty()) {
        return;
    }
    const std::set<TRecordWidget*> dirty = std::move(Dirty);
    Dirty.clear();
    for (TRecordWidget* widget : dirty) {
        widget->repaint();
    }
    // The painted window reaches the screen (and answers its exposure) although no loop runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    NotePainting();
}

bool TQtBackend::ShownWindowsPainted() const {
    for (HWND window : GetTopLevelWindows()) {
        const TRecordWidget* widget = ShownBy(window);
        if (widget != nullptr && widget->isVisible() && !widget->Painted()) {
            return false;
        }
    }
    return true;
}

// Idle is when the loop is about to wait: everything that showing and painting the windows
// caused has been handled. A window the desktop never lets paint holds idle back one second.
int TQtBackend::RunMessageLoop(const std::function<void()>& idle) {
    int status = 0;
    if (TakeQuit(&status)) {
        return status;
    }
    QEventLoop loop;
    Loop = &loop;
    const auto started = std::chrono::steady_clock::now();
    QTimer idleCall;
    idleCall.setSingleShot(true);
    idleCall.setInterval(0);
    QObject::connect(&idleCall, &QTimer::timeout, [this, &idle] {
        if (InIdle) {
            return;
        }
        InIdle = true;
        idle();
        InIdle = false;
    });
    QTimer patience;
    patience.setSingleShot(true);
    patience.start(1000);
    const auto connection = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
            const bool waited =
                std::chrono::steady_clock::now() - started >= std::chrono::seconds(1);
            if (!InIdle && !idleCall.isActive() && (waited || ShownWindowsPainted())) {
                idleCall.start();
            }
        });
    loop.exec();
    QObject::disconnect(connection);
    Loop = nullptr;
    TakeQuit(&status);
    return status;
}

void TQtBackend::PostQuit(int status) {
    TBackend::PostQuit(status);
    if (Loop != nullptr) {
        Loop->quit();
    }
}
