#ifndef KESTI_OUTPUT_SIZE_H
#define KESTI_OUTPUT_SIZE_H

/* The thumbnail's size for a video_width x video_height picture: the requested width and a height
   from the single-precision aspect ratio when either request is positive, else the video's size.
   Returns -1 when no such size exists. */
int kesti_output_size(int video_width, int video_height, int width, int height, int* out_width,
                      int* out_height);

#endif
