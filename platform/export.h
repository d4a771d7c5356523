// Marks the one symbol a module library exports.
#pragma once

#if defined(_WIN32)
#define VELMO_EXPORT __declspec(dllexport)
#else
#define VELMO_EXPORT __attribute__((visibility("default")))
#endif
