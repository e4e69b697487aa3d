// The answers of AssetRequests, one function per request, grouped in files by theme:
// asset_requests_info.cpp (queries about assets), asset_requests_edit.cpp (opening,
// committing, reverting, deleting, creating), asset_requests_settings.cpp (settings, user
// names, URL fetches, and the requests answered with a fixed reply).
#pragma once

#include "daemon/requests/asset_requests.h"

using AssetAnswer = void (*)(AssetRequests& assets, AssetCall& call);

// Reads a filter from the whole payload and lists the KUID of every table record it matches. A
// filter that cannot be read is recorded and answered with an empty list, and each node the
// matcher could not evaluate is recorded on its own line.
void AnswerQueryAssets(AssetRequests& assets, AssetCall& call);     // 2
void AnswerAssetConfig(AssetRequests& assets, AssetCall& call);     // 20
void AnswerAssetInfo(AssetRequests& assets, AssetCall& call);       // 21
void AnswerLocateAsset(AssetRequests& assets, AssetCall& call);     // 23
// Replies with the KUID of the record the table finds, or else with the KUID exactly as it was
// read.
void AnswerResolveKUID(AssetRequests& assets, AssetCall& call);     // 26
void AnswerResolveLatest(AssetRequests& assets, AssetCall& call);   // 27
void AnswerDescription(AssetRequests& assets, AssetCall& call);     // 28
void AnswerLocateAssetFile(AssetRequests& assets, AssetCall& call); // 29
// Reads a count, then that many KUIDs, cut to the payload size divided by eight, and joins the
// dependency lists of the known ones without removing duplicates. For example, a 20-byte payload
// with a count of 5 reads at most two KUIDs.
void AnswerDependencyList(AssetRequests& assets, AssetCall& call);  // 42
void AnswerDependencies(AssetRequests& assets, AssetCall& call);    // 43
// True stores rating 5 and false stores rating 255; a change the table refuses is logged as an
// error.
void AnswerSetFavorite(AssetRequests& assets, AssetCall& call);     // 50
void AnswerSetKeywords(AssetRequests& assets, AssetCall& call);     // 54
void AnswerGenerateKUID(AssetRequests& assets, AssetCall& call);    // 58
void AnswerGetLocalData(AssetRequests& assets, AssetCall& call);    // 121
void AnswerSetLocalData(AssetRequests& assets, AssetCall& call);    // 122

// Warnings from opening for edit are logged even when the open succeeds. They are kept with the
// handle, so a revert or commit through it does not log them a second time.
void AnswerOpenAsset(AssetRequests& assets, AssetCall& call);     // 30
void AnswerCloseHandle(AssetRequests& assets, AssetCall& call);   // 31
void AnswerFetchDetails(AssetRequests& assets, AssetCall& call);  // 32
void AnswerRevertAsset(AssetRequests& assets, AssetCall& call);   // 33
void AnswerCommitAsset(AssetRequests& assets, AssetCall& call);   // 34
void AnswerCreateAsset(AssetRequests& assets, AssetCall& call);   // 35
void AnswerDeleteAsset(AssetRequests& assets, AssetCall& call);   // 36
// Checks only that the folder named in the payload is a directory.
void AnswerValidateAsset(AssetRequests& assets, AssetCall& call); // 38

void AnswerUserName(AssetRequests& assets, AssetCall& call);        // 90
void AnswerReadSettings(AssetRequests& assets, AssetCall& call);    // 100
void AnswerWriteSettings(AssetRequests& assets, AssetCall& call);   // 101
void AnswerReadSetting(AssetRequests& assets, AssetCall& call);     // 102
void AnswerWriteSetting(AssetRequests& assets, AssetCall& call);    // 103
void AnswerStartUrlFetch(AssetRequests& assets, AssetCall& call);   // 230
void AnswerReleaseUrlFetch(AssetRequests& assets, AssetCall& call); // 231
// Always reports the fetch as done; the status comes from the table's URL map, or is 404 when the
// map has no entry.
void AnswerPollUrlFetch(AssetRequests& assets, AssetCall& call);    // 232
void AnswerBuildList(AssetRequests& assets, AssetCall& call);       // 253
void AnswerCudaDisabled(AssetRequests& assets, AssetCall& call);    // 181
void AnswerOnlineProfile(AssetRequests& assets, AssetCall& call);   // 240
void AnswerLoginCredential(AssetRequests& assets, AssetCall& call); // 242
void AnswerNothing(AssetRequests& assets, AssetCall& call);         // 41, 47, 241, 256

// Shared reply pieces.
void WriteKUIDList(TStream& out, const std::vector<KUID>& kuids);
// PString location ("local" or "editing"), String folder path.
void WriteAssetLocation(AssetRequests& assets, TStream& out, const AssetRecord& record,
                        bool editCopy);
