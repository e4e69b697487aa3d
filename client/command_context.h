// What a command receives from the dispatcher: its log, the start-up record, the argument
// vector, and the command word and first argument already interned and lower-cased. Also
// the kinds of error entry every command adds: plain, naming the asset concerned, and
// saying the link to the daemon was lost.
#pragma once

#include "client/startup_record.h"
#include "engine/pstring.h"
#include "foundation/kuid/kuid.h"

class ResultsLog;

namespace KodrinUtil {

struct CommandContext {
    ResultsLog& log;
    StartupRecord& record;
    int argc;
    char** argv;
    Kiv::PString keyword;  // element 1, lower-cased
    Kiv::PString argument; // element 2, lower-cased, for words and KUIDs; null when absent

    bool ArgumentMissing() const { return argument.IsEmpty(); }
    // Element index of argv as typed, or "" when absent. Paths keep their case this way: a
    // file the command creates gets the name the user gave, and a path sent to the daemon
    // names the folder the user meant (another spelling may be another folder here).
    const char* Element(int index) const { return index < argc && argv[index] ? argv[index] : ""; }
    // The argument parsed as a KUID in the strict mode; the null KUID when it is no KUID.
    KUID ArgumentKUID() const { return KUID::Parse(argument.c_str(), true); }
};

// Adds an error entry without an asset.
void AddError(ResultsLog& log, const char* text);
// Adds an error entry whose asset is the KUID (an "AssetID" property), so the printed line
// shows that KUID's tag.
void AddAssetError(ResultsLog& log, const KUID& kuid, const char* text);
// Adds an error entry that says the link to the asset database was lost, naming the asset
// unless the KUID is null, and marks the log as having said so (ResultsLog::MarkLinkLossTold).
void AddLinkLostError(ResultsLog& log, const KUID& kuid, const char* text);
// Adds the path and the cause of the error entry just added (which keeps its own words) as
// an information entry, so they print on the line after it and one failure counts as one
// error.
void AddCause(ResultsLog& log, const char* text);
// Adds a text whose first line is the error and whose next line is its cause (as the archive
// code gives a write that failed): the error entry, then the cause as AddCause adds it.
void AddErrorWithCause(ResultsLog& log, const char* text);
// After an error saying a file could not be read: when the file does not open for reading,
// "cannot read <path>: <the system's reason>" as AddCause adds it; nothing when it opens
// (then what it holds is at fault, and the error says so).
void AddReadCause(ResultsLog& log, const char* path);

} // namespace KodrinUtil
