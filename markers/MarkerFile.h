#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The marker file: an int32 count N, then N int32 frequencies in hertz, all little-endian. Bytes
// after the N values are left over from an earlier, longer save; they are kept and ignored.
// UI thread only (nothing coordinates two writers of the same file).

// The folder "Orvane" in the user's documents folder; empty when there is no documents folder.
QString MarkerFolder();
// MarkerFolder() + "/ctrlfreMarkers.bin"; empty when there is no documents folder.
QString MarkerFilePath();

// The values of the file at path, in file order. A missing file, anything that is not a regular
// file (refused at once: a named pipe or device never makes this wait), a count of 0 or less and
// a file shorter than 4 bytes give none; a file shorter than its count promises gives the
// complete values it holds. The file is read in pieces of up to 4 MB; memory follows the file's
// size, never the count. First removes what killed saves left beside the file
// (FileReplacement::RemoveLeftovers).
std::vector<int32_t> LoadMarkers(const QString& path);

// Writes the count and values, keeping the old file's bytes beyond them, through
// FileReplacement: the new file is made beside the old one and renamed over it, so a save that
// fails or is killed leaves the previous file exactly as it was. A symbolic link is written
// through; the file keeps its owner, group and permission bits. The marker folder (path's folder)
// is created when missing, and what killed saves left in it is removed first.
// Returns true when the file holds the markers. False when nothing was changed, with *pError
// (when given) set to why, as a phrase ("the file is read-only"): no documents folder, the folder
// cannot be made, or any refusal or failure of FileReplacement (read-only, unreadable, not a
// file, hard links, disk full, ...).
bool SaveMarkers(const QString& path, const std::vector<int32_t>& markers,
                 QString* pError = nullptr);

// The message for the user when the save to path failed for reason (SaveMarkers' *pError): the
// file, the reason, and that the markers stay in memory until a later save succeeds.
QString MarkerSaveFailureText(const QString& path, const QString& reason);
