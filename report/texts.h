// Every text the program prints or writes, in one place; only the history's CSV, which is UTF-8
// for a spreadsheet and not code page 932, has its header beside its code (report/history_csv.cc).
//
// The texts are written here as readable Japanese (the source is UTF-8) and turned into the
// Shift-JIS (code page 932) bytes that the program's users and their tools know, at compile time,
// by cp932::encode. A character missing from the code page table stops the build with an error
// that gives its code point; tools/gen_cp932_table.sh adds it.
//
// Placeholders: %d and %ld print a 32-bit value in decimal, %% a percent sign. format() and
// print() in report/output.h count them when the program is compiled, against the values given.
// \x1b[..m are ANSI colour sequences.
#pragma once

#include <string_view>

#include "report/cp932.h"

namespace texts {

// The program's version, which the banner shows: project(VERSION) in CMakeLists.txt.
#ifndef PLOVIK_VERSION
#error "PLOVIK_VERSION is not defined: build with CMakeLists.txt"
#endif

// Banner and the run's messages.
inline constexpr auto kBanner =
    cp932::encode(u8"NIFTY-Serve 通話料金・課金表示　PLOVIK Ver" PLOVIK_VERSION u8"　QUIL3･4･5\n");
inline constexpr auto kNoLog = cp932::encode(u8"MOSDAK.TELがありません！\n");
inline constexpr auto kLogUnreadable =
    cp932::encode(u8"\x1b[31mMOSDAK.TELが読めません！\x1b[0m\n");
inline constexpr auto kInputError = cp932::encode(u8"\x1b[31m入力エラー！\x1b[0m\n");
inline constexpr auto kNoMonth =
    cp932::encode(u8"\x1b[31mその月のファイルはありません！\x1b[0m\n");
// The summary file's message: the red colour code, the path, then this (its end turns red off).
inline constexpr auto kRed = cp932::encode(u8"\x1b[31m");
inline constexpr auto kCannotWrite = cp932::encode(u8"に書き込めません！\x1b[0m\n");
// Shown at the end of a run whose console closes with it (Windows, started from Explorer) before
// the wait for a key: the words of the system's own pause, on a line of their own.
inline constexpr auto kPressAnyKey = cp932::encode(u8"\n続行するには何かキーを押してください . . .");

// The report.
inline constexpr auto kHeader = cp932::encode(u8"\n%d月の通信内容は、\n");
inline constexpr auto kLineEnd = cp932::encode(u8"\n");

inline constexpr auto kChargeTotal = cp932::encode(u8"\n通話料金は%ld円");
inline constexpr auto kChargeAverage = cp932::encode(u8"平均通話料金は%ld円\n");
inline constexpr auto kChargeLabel = cp932::encode(u8"\x1b[36m先月比通話代　");
inline constexpr auto kChargeTail = cp932::encode(u8"%ld円（先月%ld円）\x1b[0m\n");

inline constexpr auto kMinutesTotal = cp932::encode(u8"\n通話時間は%d分");
inline constexpr auto kMinutesAverage = cp932::encode(u8"平均通話時間は%ld分\n");
inline constexpr auto kMinutesLabel = cp932::encode(u8"\x1b[36m先月比通話時間　");
inline constexpr auto kMinutesTail = cp932::encode(u8"%ld分（先月%ld分）\x1b[0m\n");

inline constexpr auto kServiceTotal = cp932::encode(u8"\nNIFTY-Serveの課金は%ld円");
inline constexpr auto kServiceAverage = cp932::encode(u8"平均課金は%ld円\n");
inline constexpr auto kServiceLabel = cp932::encode(u8"\x1b[36m先月比課金　");
inline constexpr auto kServiceTail = cp932::encode(u8"%ld円（先月%ld円）\x1b[0m\n");

inline constexpr auto kLoginsTotal = cp932::encode(u8"\nログイン回数%d回");
inline constexpr auto kLoginsAverage = cp932::encode(u8"平均回数は%ld回\n");
inline constexpr auto kLoginsLabel = cp932::encode(u8"\x1b[36m先月比回数　");
inline constexpr auto kLoginsTail = cp932::encode(u8"%ld回（先月%ld回）\x1b[0m\n");

inline constexpr auto kEarlyLine = cp932::encode(u8"早朝ログイン回数は%ld回、全体の%d%%\n");
inline constexpr auto kEarlyLabel = cp932::encode(u8"\x1b[36m先月比早朝ログイン回数　");
inline constexpr auto kEarlyTail = cp932::encode(u8"%ld回（先月%ld回）");

// The month's pace: percent and projection.
inline constexpr auto kPaceUnderHalf =
    cp932::encode(u8"\x1b[33m＼(^_^)／先月の半分以下のペース！(%ld%%・%ld)\n\x1b[0m");
inline constexpr auto kPaceGood = cp932::encode(u8"\x1b[32m(^^)いいペース(%ld%%・%ld)\n\x1b[0m");
inline constexpr auto kPaceSame =
    cp932::encode(u8"\x1b[35m(^^;)先月と同じペース(%ld%%・%ld)\n\x1b[0m");
inline constexpr auto kPaceOver =
    cp932::encode(u8"\x1b[31m(;_;)オーバーしちゃうよぉ(%ld%%・%ld)\n\x1b[0m");
inline constexpr auto kPaceDouble =
    cp932::encode(u8"\x1b[31m(T^T)(T^T)先月の倍のペースだぁ！！(%ld%%・%ld)\n\x1b[0m");

// The early logins' pace: projected count.
inline constexpr auto kEarlyTryHarder =
    cp932::encode(u8"\x1b[31m(T^T)(T^T)頑張って早く起きよう！(%ld回)\n\x1b[0m");
inline constexpr auto kEarlyMore =
    cp932::encode(u8"\x1b[0m(^^;)もっと早朝ログインしよう！(%ld回)\n\x1b[0m");
inline constexpr auto kEarlyGood = cp932::encode(u8"\x1b[35m(^^)いいぞ！(%ld回)\n\x1b[0m");
inline constexpr auto kEarlyGreat = cp932::encode(u8"\x1b[32m(^_^)すごい！(%ld回)\n\x1b[0m");
inline constexpr auto kEarlyHooray = cp932::encode(u8"\x1b[33m＼(^_^)／やったー！(%ld回)\n\x1b[0m");

// The summary data file's lines (report/summary.cc puts them in order), each a value, a tab and
// a label. Both months share the labels but the telephone charge's.
inline constexpr auto kSummaryMonth = cp932::encode(u8"%d\t月\n");
inline constexpr auto kSummaryThisCharge = cp932::encode(u8"%ld\t今月の電話料金\n");
inline constexpr auto kSummaryLastCharge = cp932::encode(u8"%ld\t先月の電話料金\n");
inline constexpr auto kSummaryMinutes = cp932::encode(u8"%d\t　　　通話時間\n");
inline constexpr auto kSummaryService = cp932::encode(u8"%ld\t　　　課金\n");
inline constexpr auto kSummaryLogins = cp932::encode(u8"%d\t　　　ログイン回数\n");
inline constexpr auto kSummaryEarly = cp932::encode(u8"%ld\t　　　早朝ログイン回数\n");

// The settings file and the summary data file.
inline constexpr std::string_view kSettingsName = "plovik.cfg";
inline constexpr std::string_view kSummaryName = "plovik.dat";

}  // namespace texts
