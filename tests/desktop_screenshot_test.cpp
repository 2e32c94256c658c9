// Pictures of the desktop windows for a person to look at (written under the build directory),
// and the gauge's painted fill against its position. With FERROX_UPDATE_SCREENSHOTS set, the
// two pictures that the README shows are copied into docs/.

#include "app/link_app.h"
#include "platform/qt/record_widget.h"
#include "progress/meter_dialog.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const QString ShotDir = QStringLiteral(FERROX_BUILD_DIR "/screenshots");

void Save(const QImage& image, const QString& name) {
    QDir().mkpath(ShotDir);
    ASSERT_TRUE(image.save(ShotDir + "/" + name));
    if (std::getenv("FERROX_UPDATE_SCREENSHOTS") != nullptr) {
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
        dynamic_cast<TMessageBox*>(box)->Button(QDialogButtonBox::Ok)->click();
    });
    BWCCMessageBox(Main->HWindow,
                   ApplicationTitle() + "\r\n\r\nCopyright (C) 2026 the FERROX developers.",
                   "About", MB_ICONINFORMATION);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(200, 200, 200));
    Save(shot, "desktop-about.png");
}

TEST_F(DesktopScreenshot, TheProgressDialogMidImport) {
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true,
                 400, 0);
    Meter->Update(172);
    Save(MeterWidget()->grab().toImage(), "desktop-progress.png");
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
