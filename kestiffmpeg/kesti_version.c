/*
 * Defines the version text and number that the library exports.
 */
#include "kestiffmpeg.h"

const unsigned char KestiFFmpegVersionString[] = "@(#)PROGRAM:KestiFFmpeg  PROJECT:KestiFFmpeg-1\n";
const double KestiFFmpegVersionNumber = 1.0;
