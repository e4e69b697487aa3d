// GSCompiler::Main: the compiler's own command line. The arguments are read left to right
// into a set of options; "-d" prints the manual and ends at once. With a source name the
// source is compiled beside itself (or into the "-p" folder); without one the usage is
// printed. Either way the compile log then goes to the "-b" file (appended to) and, unless
// "-s", to the console. Output goes through the console layer, so a front end's output
// pipe receives it like every other line of the tool. The "-b" file is a file the user
// names (foundation/files/user_file.h), opened before the compile as a shell opens a
// redirection: one that cannot be written (a FIFO no process reads, a read-only file, a
// missing folder, the source itself) ends the run at once with the reason, and nothing is
// compiled. One that turns out to be a file the compile read (an include, or the source
// found under another name than the one typed) is left as it was, and said so.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/path_policy.h"
#include "foundation/console/console.h"
#include "foundation/files/user_file.h"
#include "script_compiler/gs_compile_log.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_manual_text.h"

namespace {

constexpr double kCompilerVersion = 1.02;

struct CompilerOptions {
    std::string source;
    bool silent = false;
    bool logToFile = false;
    std::string logFile;
    bool outputGiven = false;
    std::string output;
    std::vector<std::string> includes;
    bool manual = false;
};

// Reads one "-x..." argument into the options ("-c", "-t", "-l", "-o" and unknown letters
// are accepted and ignored).
void ReadOption(const char* argument, CompilerOptions& options) {
    const char* value = argument + 2;
    switch (argument[1]) {
    case 's':
        options.silent = true;
        break;
    case 'b':
        options.logToFile = true;
        options.logFile = value;
        break;
    case 'p':
        options.outputGiven = true;
        options.output = value;
        break;
    case 'i':
        options.includes.emplace_back(value);
        break;
    case 'd':
        options.manual = true;
        break;
    default:
        break;
    }
}

// Stops at "-d": what follows it is not read.
CompilerOptions ReadCommandLine(int argc, char** argv) {
    CompilerOptions options;
    for (int i = 1; i < argc && !options.manual; ++i) {
        const char* argument = argv[i] ? argv[i] : "";
        if (argument[0] != '-')
            options.source = argument;
        else
            ReadOption(argument, options);
    }
    return options;
}

std::string UsageText(const char* program) {
    char head[1024];
    std::snprintf(head, sizeof head,
                  "PELMO VizaVozado Compiler V%4.2f\n\n"
                  "%.400s returns number of compile errors\n"
                  "%.400s <option> <option>..\nwhere <option> is one of the following\n\n",
                  kCompilerVersion, program, program);
    return std::string(head) +
           "<-d> print documentation, u might wanna pipe it to a text document =)\n"
           "<-s> silent\n"
           "<-bfilename> dump the build info (compile log) to file\n"
           "<-ppathname> output path\n"
           "<-ofilename> output library filename\n"
           "<filename> input source file\n"
           "<-ipathname> additional include path\n";
}

// Writes text that ends in a line feed as console lines.
void PrintText(const std::string& text) {
    WriteConsoleText(std::string_view(text).substr(0, text.size() - 1));
}

// Every queued message, in order, to the console unless silent; the text for the "-b" file.
std::string FlushLog(GSCompileLog& log, const CompilerOptions& options) {
    std::string text;
    while (const char* message = log.Take()) {
        text.append(message).push_back('\n');
        if (!options.silent) WriteConsoleText(message);
    }
    return text;
}

// Said even when silent: the log asked for is not there.
void SayLogNotWritten(const std::string& error) {
    WriteConsoleText("Unable to write the compile log: " + error);
}

// The compile of the source, or the usage without one; the number of errors. sourcesRead
// gets the files the compile read.
int CompileOrShowUsage(const CompilerOptions& options, int argc, char** argv, GSCompileLog& log,
                       UserFileInputs& sourcesRead) {
    if (options.source.empty()) {
        PrintText(UsageText(GSCompiler::WithoutFolder(argc > 0 && argv[0] ? argv[0] : "")));
        return 1;
    }
    return GSCompiler::CompileToFolder(options.source.c_str(),
                                       options.outputGiven ? options.output.c_str() : nullptr,
                                       options.includes, &log, &sourcesRead);
}

// The log, unless it is one of the files the compile read: the source under another name
// than the one typed, an include, or either by a link.
bool WriteLog(UserFileWriter& logFile, const std::string& text, const UserFileInputs& sourcesRead,
              std::string& error) {
    return logFile.IsNotAnInput(sourcesRead, error) && logFile.Finish(text, error);
}

} // namespace

int GSCompiler::Main(int argc, char** argv) {
    const CompilerOptions options = ReadCommandLine(argc, argv);
    if (options.manual) {
        WriteConsoleText(GSCompilerManual());
        return 0;
    }
    UserFileWriter logFile;
    std::string error;
    // The log is never the source it tells of: appended to, that would no longer compile.
    const UserFileInputs sources = {Kiv::PathPolicy::Resolve(options.source)};
    if (options.logToFile &&
        !logFile.Open(options.logFile, UserFileWriter::Mode::kAppend, sources, error)) {
        SayLogNotWritten(error);
        return 1;
    }
    GSCompileLog log;
    UserFileInputs sourcesRead;
    int result = CompileOrShowUsage(options, argc, argv, log, sourcesRead);
    const std::string text = FlushLog(log, options);
    if (options.logToFile && !WriteLog(logFile, text, sourcesRead, error)) {
        SayLogNotWritten(error);
        ++result;
    }
    return result;
}
