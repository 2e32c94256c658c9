#pragma once
// The program-wide texts of the link run.

inline constexpr const char* AccountingProgramName = "QuickBooks";
inline constexpr const char* TitleFormat = "ORB - %s Link";
inline constexpr const char* CopyrightLine = "Copyright (C) 2026 the FERROX developers.";
inline constexpr const char* AboutCaption = "About";
inline constexpr const char* NoticeCaption = "Important Notice";
inline constexpr const char* NoticeFormat =
    "ORB Link complete.\r\nPlease switch to %s.\r\nUse IMPORT to retrieve the data in %s.";
// The notice of a link from an account list, whose GLXFER.CSV the online edition imports.
inline constexpr const char* JournalNoticeFormat =
    "ORB Link complete.\r\nPlease switch to %s Online.\r\nImport %s there as journal entries.";
inline constexpr const char* DialogFailureFormat = "GetOpenFileName returned Error #%ld";
inline constexpr const char* DialogFailureCaption = "WARNING";
inline constexpr const char* OpenChartTitle = "Open Chart of Accounts";

inline constexpr const char* ChartFileName = "GLCOAT.DAT";
inline constexpr const char* TransferFileName = "GLXFER.DAT";
inline constexpr const char* ImportFileName = "GLXFER.IIF";
inline constexpr const char* JournalFileName = "GLXFER.CSV";
