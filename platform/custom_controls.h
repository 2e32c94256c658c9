#pragma once
// Our stand-ins for the custom-control libraries that the program's dialogs name: the dialog
// class and shaded frame of the dialog-control library, and the gauge of the meter-control
// library, with the one library export that the gauge wrapper calls.

#include "platform/window_record.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr std::string_view BorDialogClassName = "BorDlg";
inline constexpr std::string_view BorShadeClassName = "BorShade";
inline constexpr std::string_view MeterControlClassName = "dewMeterControl";

inline constexpr UINT MeterSetPositionMessage = 0x7F3C;
inline constexpr UINT MeterSetRangeMessage = 0x7F3D;
inline constexpr int MeterMaxPosition = 100;

// The gauge: shows a position from 0 to 100 as a filled bar. Backends read Position() to paint it.
class TMeterControl : public TWindowProc {
public:
    explicit TMeterControl(std::span<const std::uint8_t> createData);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    int Position() const { return CurrentPosition; }
    // The creation bytes as the template gave them; the gauge keeps them but needs none.
    const std::vector<std::uint8_t>& CreateData() const { return Creation; }

private:
    int CurrentPosition = 0;
    std::vector<std::uint8_t> Creation;
};

// Registers "BorDlg", "BorShade", "dewMeterControl", "dewToolbox" and "dewToolbar" (again,
// replacing a test's stand-in).
void RegisterCustomControlClasses();

// Export 5 of the meter-control library: the gauge wrapper calls it on every class-name query.
// It has nothing to prepare here; it counts its calls so that tests can see them.
void DewscExport5();
int DewscExport5Calls();
