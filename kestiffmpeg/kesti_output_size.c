/*
 * Works out the thumbnail's size from the video's size and the request, cutting the height to
 * whole pixels.
 */
#include "kesti_output_size.h"

int kesti_output_size(int video_width, int video_height, int width, int height, int* out_width,
                      int* out_height) {
  if (video_width <= 0 || video_height <= 0) return -1;
  if (width <= 0 && height <= 0) {
    *out_width = video_width;
    *out_height = video_height;
    return 0;
  }
  /* Single precision on purpose: existing thumbnails were sized this way. */
  const float aspect = (float)((double)video_width / (double)video_height);
  const float quotient = (float)width / aspect;
  /* Casting a float beyond int's range is undefined. At width 301, a 1000x500 video gives 301 /
     2.0 = 150.5, so 150. */
  if (!(quotient > -2147483648.0f && quotient < 2147483648.0f)) return -1;
  *out_width = width;
  *out_height = (int)quotient;
  return 0;
}
