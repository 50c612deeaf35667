// What init calls itself: on the console, to its children and to its next image.
#pragma once

constexpr const char* INIT_VERSION = "2.88";
constexpr const char* INIT_RELEASE_DATE = "2026-12-26";
constexpr const char* INIT_VERSION_VARIABLE = "INIT_VERSION=statorun-2.88";
