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

// The values of the file at path, in file order. A missing or unreadable file, a count of 0 or
// less and a file shorter than 4 bytes give none; a file shorter than its count promises gives the
// complete values it holds. Memory follows the file's size, never the count.
std::vector<int32_t> LoadMarkers(const QString& path);

// Writes the count and values, keeping the old file's tail beyond them. The folder is created when
// missing. The new bytes go to a temporary file beside path, are flushed to disk and then renamed
// over path, so a failed save (disk full, no permission) leaves the previous file exactly as it
// was. Returns false when nothing was replaced.
bool SaveMarkers(const QString& path, const std::vector<int32_t>& markers);

// The temporary file SaveMarkers writes before renaming it over path.
QString MarkerTempPath(const QString& path);
