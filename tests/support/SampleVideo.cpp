/*
 * Turns a SampleVideo into one ffmpeg command line, runs it and returns the process result.
 */
#include "SampleVideo.h"

#include <chrono>

namespace corvanto::testing {

ProcessResult makeSampleVideo(const std::filesystem::path& path, const SampleVideo& video) {
  std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   video.picture + "=size=" + video.size + ":rate=" + std::to_string(video.rate)};
  if (video.sound) argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440"});
  // ffmpeg's test sources run endlessly by default, so this ends the file; after the inputs, it
  // limits the output, picture and sound alike.
  argv.insert(argv.end(), {"-t", std::to_string(video.seconds)});
  // ffmpeg applies options to the next file named, so these must stay between the inputs and the
  // path.
  argv.insert(argv.end(), video.encoding.begin(), video.encoding.end());
  argv.push_back(path.string());
  return runProcess(std::move(argv), {}, std::chrono::seconds(120));
}

}  // namespace corvanto::testing
