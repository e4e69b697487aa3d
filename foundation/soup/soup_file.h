// Soup files: which form an extension selects, and the load step that LoadFromFile and the
// recovering load share. The status tells apart a file that could not be opened, one that
// could not be read, and one that was read and held no soup, so that only the last counts
// as damaged.
#pragma once

#include <string>

#include "foundation/files/user_file.h"
#include "foundation/soup/chunk_ref.h"

enum class SoupFileStatus {
    NotOpened,   // the file did not open
    UnknownForm, // the extension names no soup form
    Unread,      // opened, but the reader could not read it (a read error, no reader)
    UTF16,       // a text form file that starts with a UTF-16 byte-order mark: not read
    Empty,       // read to the end: no soup in it
    Loaded,      // read: the handle holds the soup
};

// How the text form reads a file that does not start with a byte-order mark.
enum class UnmarkedText {
    Ansi,          // in the ANSI code page (Windows-1252), converted to UTF-8
    UTF8,          // as UTF-8
    UTF8WhenValid, // as UTF-8 when the file is valid UTF-8 up to its end or its first zero
                   // byte (where the text ends), else as Ansi
};

// Opens the file (folder and name, or name alone when folder is null or empty), picks the
// reader by the extension (ResolveFileExtension) and fills the handle. The handle is left
// as it was when the file does not open, and null when it is text in UTF-16.
SoupFileStatus LoadSoupFile(ACSChunkRef& handle, const char* folder, const char* name,
                            const char* extension, UnmarkedText unmarked);
// The same with UTF8 when utf8 is set, else Ansi.
SoupFileStatus LoadSoupFile(ACSChunkRef& handle, const char* folder, const char* name,
                            const char* extension, bool utf8);

// Whether the extension (or, without one, the name's own) selects a soup form.
bool HasSoupForm(const char* extension, const char* name);

// Writes the soup in the form the extension names (ResolveFileExtension of extension and
// path) to path, a file the user named, relative to the working folder unless absolute, as
// foundation/files/user_file.h writes such files: a link is followed, the file it names is
// replaced only once the new one is complete (on any failure the old file stays), and a
// FIFO or character device is written to as it stands; a path that reaches one of the
// inputs (the files the soup was made from, as the user named them) is refused. False with
// the cause in error (for a write failure, the system's error text).
bool SaveUserSoupFile(const ACSChunkRef& soup, const char* path, const char* extension,
                      const UserFileInputs& inputs, std::string& error);
