// Map geometry: row -> latitude (Miller rows) and column -> longitude (the
// piecewise 30-degree segments of the artwork, Greenwich at column 371),
// the inverse used when a position is typed in, and the position texts.
#pragma once
#include <cstddef>

// Latitude of row y (degrees north; rows outside 0..255 clamped).
double LatConversion(int y);
// Longitude of column x (degrees east positive, west negative), for x in
// 0..792; columns outside are clamped.
double LongConversion(int x);
// Column of a longitude (-180..180) and row of a latitude, nearest, clamped
// to the map.
int Long_To_Column(double lon);
int Lat_To_Row(double lat);
// "N"/"S" or "E"/"W" and degrees*100 + minutes as "%.3f".
void LatLong_Text(double deg, bool is_lat, char* dir, size_t dn, char* val, size_t vn);
