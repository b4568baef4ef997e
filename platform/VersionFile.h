// Where the unit's software version comes from: "version.file" in
// Platform.conf; by default "/etc/pelno-app-version" when it exists (a unit),
// else the project's own version file (a desktop or a test).
#pragma once
#include <cstdint>
#include <string>

class PlatformConf;

constexpr const char* VERSION_FILE_UNIT = "/etc/pelno-app-version";

// Path of the version file for this configuration.
std::string VersionFile_Path(const PlatformConf& conf);
// Reads the first 8 bytes of the file; the text must be longer than 3
// characters.  out3 gets its 2nd to 4th characters (the version the radio is
// told).  Returns 0, or 1 when the file is missing or too short.
int VersionFile_Read(const std::string& path, uint8_t out3[3]);
