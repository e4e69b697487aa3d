// The text table and journal that earlier daemons kept, read once to make the table store:
// "UserData/kavtable.txt" in config.txt syntax, written whole now and then, and the journal
// "kavtable.changes" of the changes since (table_journal.h):
//   localuser 12  nextcontent 100  builds "..."
//   assets   { 0 { kuid <kuid:12:1> location "local" folder "..." editing 0 name "..."
//                  category "..." region "..." era "..." keywords "..." description "..."
//                  author 12 build 3.5 flags 9,0,0,0 rating 255 parent <NULL>
//                  dependencies { 0 <kuid:..> } obsoletes { ... } localdata { key { ... } } } }
//   settings { <section> { ... } }   authors { 0 { id 5 account 7 name "..." } }
//   urls     { 0 { url "..." file "..." status 0 text "..." } }
//   generation 7    (journal entries of this generation follow it)
//   categories 1    (the category rule the records were filed by: daemon/assets/asset_category.h)
// A journal entry holds "put { <record> }" (the record's new state) or "forget <kuid>".
// A table that fails its check (table_file_check.h) or a damaged journal is refused with
// the cause, and nothing is read. A record the store cannot keep (no KUID, a folder that is
// not a plain name inside "UserData", a location other than "local"), a second record of a
// KUID and a change that holds neither a record nor a KUID to forget are dropped, each with
// a line in the start log that names it, where it was and why. A journal without its table
// file, holding no change of an empty table, belongs to a table that was moved aside: there
// is then no table to read.
// The asset table reads them through these (daemon/assets/asset_table_legacy.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "daemon/store/asset_record.h"
#include "foundation/soup/chunk_ref.h"

// The soup of the text; a null handle when it holds nothing.
ACSChunkRef LegacySoup(const std::string& text);
// A record as the text table or a journal entry holds it.
AssetRecord LegacyRecord(const ACSChunkRef& soup);
// Why the store cannot keep the record, in the words of IsUsableRecord's rule; empty when
// it can.
std::string UnusableBecause(const AssetRecord& record);
// The files of the text table that are there.
std::vector<std::filesystem::path> LegacyFiles(const std::filesystem::path& userData);
// The table file's text, checked; false with the cause.
bool ReadTableText(const std::filesystem::path& path, std::string& text, std::string& error);
