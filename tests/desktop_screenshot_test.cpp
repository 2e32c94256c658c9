// Pictures of the desktop windows and of the icon for a person to look at (written under the
// build directory), and the gauge's painted fill against its position. With
// FERROX_UPDATE_SCREENSHOTS set, the pictures that the README shows are copied into docs/.

#include "app/link_app.h"
#include "platform/qt/record_widget.h"
#include "progress/meter_dialog.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const QString ShotDir = QStringLiteral(FERROX_BUILD_DIR "/screenshots");

// The pictures the README shows are also written into docs/ when asked.
enum class TShown { InReadme, Here };

void Save(const QImage& image, const QString& name, TShown shown = TShown::Here) {
    QDir().mkpath(ShotDir);
    ASSERT_TRUE(image.save(ShotDir + "/" + name));
    if (shown == TShown::InReadme && std::getenv("FERROX_UPDATE_SCREENSHOTS") != nullptr) {
        ASSERT_TRUE(image.save(QStringLiteral(FERROX_SOURCE_DIR "/docs/") + name));
    }
}

// A top-level widget as the screen shows it, frame left out: its contents at its place.
void PaintAt(QPainter& painter, QWidget* window, QPoint origin) {
    painter.drawPixmap(window->geometry().topLeft() - origin, window->grab());
}

int FilledColumns(const QImage& gauge) {
    int filled = 0;
    const int middle = gauge.height() / 2;
    for (int x = 0; x < gauge.width(); ++x) {
        if (gauge.pixelColor(x, middle) == QColor(0, 0, 128)) {
            ++filled;
        }
    }
    return filled;
}

// The icon theme's pictures at 16, 32, 48 and 256 pixels side by side, as a desktop shows them,
// then the two hinted ones enlarged four times, pixel for pixel, each named by its size below.
TEST(DesktopIconPicture, ShowsTheIconAtItsSizes) {
    const TDesktopSession toolkit; // for the labels' font
    constexpr int Gap = 24;
    constexpr int Tallest = 256;
    constexpr int Enlarged = 4;
    struct TDrawn {
        int Size;
        int Scale;
    };
    const std::vector<TDrawn> shown = {{16, 1},  {32, 1},        {48, 1},
                                       {256, 1}, {16, Enlarged}, {32, Enlarged}};
    int width = Gap;
    for (const TDrawn& icon : shown) {
        width += icon.Size * icon.Scale + Gap;
    }
    QImage shot(width, Tallest + 3 * Gap, QImage::Format_RGB32);
    shot.fill(QColor(236, 236, 236));
    QPainter painter(&shot);
    painter.setPen(Qt::black);
    int x = Gap;
    for (const TDrawn& icon : shown) {
        const QString side = QString::number(icon.Size);
        const QImage picture(QStringLiteral(FERROX_ICON_THEME "/") + side + 'x' + side +
                             QStringLiteral("/apps/ferrox.png"));
        ASSERT_FALSE(picture.isNull()) << icon.Size;
        const int drawn = icon.Size * icon.Scale;
        painter.drawImage(QRect(x, Gap + Tallest - drawn, drawn, drawn), picture);
        const QString label =
            icon.Scale == 1 ? side : side + QStringLiteral(" \u00d7") + QString::number(Enlarged);
        painter.drawText(QRect(x - Gap / 2, Gap + Tallest + 4, drawn + Gap, Gap),
                         Qt::AlignHCenter | Qt::AlignTop, label);
        x += drawn + Gap;
    }
    painter.end();
    Save(shot, "icon-sizes.png", TShown::InReadme);
}

class DesktopScreenshot : public testing::Test {
protected:
    DesktopScreenshot() {
        Main = std::make_unique<TLinkWindow>(nullptr, ApplicationTitle());
        Main->Create();
        ShowWindow(Main->HWindow, SW_SHOW);
        Meter = std::make_unique<TMeterDialog>(Main.get(), "METER");
    }
    QWidget* MainWidget() { return TQtBackend::WidgetOf(Main->HWindow); }
    QWidget* MeterWidget() { return TQtBackend::WidgetOf(Meter->HWindow); }

    TDesktopSession Desktop{TDesktopOptions{TSize{640, 480}}};
    std::unique_ptr<TLinkWindow> Main;
    std::unique_ptr<TMeterDialog> Meter;
};

TEST_F(DesktopScreenshot, TheMainWindowWithTheAboutBox) {
    TDesktopDriver user;
    QImage shot;
    user.Then([&](QWidget* box) {
        box->adjustSize();
        // The box stands in the middle of its owner, as desktops place them.
        const QRect owner = MainWidget()->geometry();
        box->move(owner.center() - QPoint(box->width() / 2, box->height() / 2));
        shot = QImage(owner.size(), QImage::Format_RGB32);
        QPainter painter(&shot);
        PaintAt(painter, MainWidget(), owner.topLeft());
        PaintAt(painter, box, owner.topLeft());
        painter.end();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    BWCCMessageBox(Main->HWindow,
                   ApplicationTitle() + "\r\n\r\nCopyright (C) 2026 the FERROX developers.",
                   "About", MB_ICONINFORMATION);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(200, 200, 200));
    Save(shot, "desktop-about.png", TShown::InReadme);
}

TEST_F(DesktopScreenshot, TheOpenDialogOverTheMainWindow) {
    TTempDir books;
    books.Write("CHART.IIF", "!ACCNT\tNAME\tACCNUM\r\n");
    books.Write("GLXFER.DAT", "");
    books.Write("CHART 2025.IIF", std::string(36400, 'x'));
    std::filesystem::create_directory(books.File("archive"));
    Main->OpenFileSpec.lpstrInitialDir = books.Path();
    QImage shot;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // The listing fills in from a thread of the toolkit's; the picture waits for it, and
        // for the columns fitted to it, at the size the dialog opens with.
        const auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        for (int i = 0;
             i < 100 && (view == nullptr || view->model()->rowCount(view->rootIndex()) < 3); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // The dialog is wider than the small test screen's main window: the picture shows it on
        // the window's background with a margin around it.
        shot = QImage(dialog->size() + QSize(48, 48), QImage::Format_RGB32);
        shot.fill(QColor(200, 200, 200));
        QPainter painter(&shot);
        painter.drawPixmap(24, 24, dialog->grab());
        painter.end();
        dialog->reject();
    });
    EXPECT_FALSE(GetOpenFileName(&Main->OpenFileSpec));
    ASSERT_FALSE(shot.isNull());
    Save(shot, "desktop-open.png", TShown::InReadme);
}

TEST_F(DesktopScreenshot, TheProgressDialogMidImport) {
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true,
                 400, 0);
    Meter->Update(172);
    Save(MeterWidget()->grab().toImage(), "desktop-progress.png", TShown::InReadme);
}

TEST_F(DesktopScreenshot, TheGaugesFillGrowsWithItsPosition) {
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true,
                 100, 0);
    QWidget* gauge = TQtBackend::WidgetOf(GetDlgItem(Meter->HWindow, GaugeControlId));
    std::vector<int> filled;
    for (int position : {0, 10, 50, 90, 100}) {
        Meter->Update(position);
        const QImage image = gauge->grab().toImage();
        Save(image, QString("gauge-%1.png").arg(position));
        filled.push_back(FilledColumns(image));
    }
    EXPECT_EQ(filled.front(), 0);
    for (std::size_t i = 1; i < filled.size(); ++i) {
        EXPECT_GT(filled[i], filled[i - 1]) << i;
    }
    // Full, inside its border.
    EXPECT_EQ(filled.back(), gauge->width() - 2);
}

} // namespace
