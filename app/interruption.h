#pragma once
// What a terminal run asked to stop says and returns: one line on the state it left, and the
// exit status a shell expects of a program its signal ended.

#include "app/link_outcome.h"
#include "jobs/account_list.h"

#include <string>

// Whether the run stopped because it was asked to.
bool IsStopped(TLinkOutcome outcome);
// The line for a stopped run, without its line end. chart is the chosen chart's full path, empty
// when none was chosen yet; kind what it was found to be.
std::string StoppedText(TLinkOutcome outcome, const std::string& chart,
                        TChartKind kind = TChartKind::Iif);
// The line behind a failure once GLCOAT.DAT was written, for a message that would otherwise read
// as if nothing had been changed (a file in use, or read-only); with its line end.
std::string ChartWrittenText();
// 128 and the signal's number: 130 for Ctrl+C.
int StoppedStatus(int signal);
