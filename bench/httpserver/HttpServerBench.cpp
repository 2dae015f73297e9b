// Streams and lists from the media server and from nginx side by side on loopback, and prints
// what the media server achieves as a ratio of nginx.
//
//   httpserver_bench [--size-mib N] [--seconds S]
//
// nginx, curl and wrk come from scripts/setup. Both servers serve the same files from one
// temporary folder; nginx gets a configuration of its own there and is ended at the end.

#include "modules/httpserver/KestiHttpServerInner.h"
#include "platform/foundation/Task.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn so that nginx inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using corvanto::foundation::Value;

// Owns a fresh folder for the run and removes it with all its contents when destroyed. In main it
// is declared before the servers, so it outlives them.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "corvanto-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and pattern holds the
    // real name afterwards. The folder starts with mode 0700, which the permissions call widens to
    // 0755.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // nginx's workers run as another user when the bench runs as root.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failure instead of throwing, which a destructor must not
    // do.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The zeroed address asks for port 0, so the kernel picks an unused one and getsockname reads it
// back. The socket is closed again so that a server can bind the number itself.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A completed TCP connection is the readiness test; it is closed at once without sending a
// request.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

void writeVideo(const fs::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  // The pattern repeats every 251 bytes with values from 0 to 250: byte 1 is 31, byte 8 is 248,
  // and byte 9 wraps to 279 - 251 = 28.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
  for (std::uint64_t written = 0; written < size; written += block.size()) {
    // The last block is cut to what remains: a size of 2.5 MiB is written as 1, 1 and 0.5 MiB. A
    // size of 0 leaves an empty file.
    out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - written)));
  }
  // A failed open or write stays in the stream's state, so one test after the loop sees either.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// nginx in the foreground, on loopback, with everything it writes inside the folder.
class Nginx {
 public:
  Nginx(const fs::path& folder, const fs::path& www, int port) {
    const fs::path conf = folder / "nginx.conf";
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before nginx starts. With the daemon off, nginx stays the child whose id is in pid_,
    // which the destructor signals and waits for. The two locations give nginx the same /list and
    // /video/ paths that main requests from the media server.
    std::ofstream(conf) << "daemon off;\nworker_processes auto;\npid " << (folder / "nginx.pid").string()
                        << ";\nerror_log " << (folder / "error.log").string() << ";\n"
                        << "events { worker_connections 1024; }\n"
                        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_timeout 5;\n"
                        << "  types { application/octet-stream mp4; application/json json; }\n"
                        << "  server {\n    listen 127.0.0.1:" << port << ";\n"
                        << "    location = /list { default_type application/json; alias " << (www / "list.json").string()
                        << "; }\n"
                        << "    location /video/ { alias " << www.string() << "/; }\n  }\n}\n";
    const std::string prefix = folder.string() + "/";
    std::vector<std::string> args = {"/usr/sbin/nginx", "-p", prefix, "-e", (folder / "error.log").string(), "-c",
                                     conf.string()};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn;
    // posix_spawn also needs the null at the end.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start nginx");
    }
    // Spawning returns before nginx listens, so this tries up to 100 times, 50 ms apart, or about
    // 5 s in all.
    for (int i = 0; i < 100 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!accepts(port)) throw std::runtime_error("nginx does not listen; see " + (folder / "error.log").string());
  }
  // Waiting after the signal reaps the child and keeps the temporary folder in place until nginx
  // has stopped using it.
  ~Nginx() {
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Seconds curl took to download the whole URL to nowhere; throws unless all bytes came.
double curlSeconds(const std::string& url, std::uint64_t expectedBytes) {
  // The body goes to /dev/null, so the output holds only the three -w fields, such as "200 0.512
  // 1073741824".
  const auto result = corvanto::foundation::runCommand(
      "/usr/bin/curl",
      {"-sS", "--max-time", "300", "-o", "/dev/null", "-w", "%{http_code} %{time_total} %{size_download}", url});
  std::istringstream fields(result.output.value_or(""));
  int status = 0;
  double seconds = 0;
  std::uint64_t bytes = 0;
  fields >> status >> seconds >> bytes;
  // If curl printed nothing, status and bytes are still 0 and this throws too. The byte count also
  // catches a transfer that was cut short.
  if (status / 100 != 2 || bytes != expectedBytes) {
    throw std::runtime_error("curl got status " + std::to_string(status) + " and " + std::to_string(bytes) +
                             " bytes from " + url);
  }
  return seconds;
}

// Seconds from before the first client starts until the last one is done, so starting the curl
// processes counts too. Throws if one of the downloads failed.
double parallelSeconds(const std::string& url, std::uint64_t expectedBytes, int clients) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  std::mutex failureMutex;
  std::string failure;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      // An exception that left the thread would end the whole program, so its text is kept and
      // thrown again on the calling thread after the joins. With several failures the last one
      // stored remains.
      try {
        curlSeconds(url, expectedBytes);
      } catch (const std::exception& error) {
        std::lock_guard lock(failureMutex);
        failure = error.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // No lock is needed here: the joined threads can no longer write to failure.
  if (!failure.empty()) throw std::runtime_error(failure);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs wrk with 2 threads and 8 connections for the given time and reads the rate from its report.
double wrkRequestsPerSecond(const std::string& url, int seconds) {
  const auto result = corvanto::foundation::runCommand(
      "/usr/bin/wrk", {"-t2", "-c8", "-d" + std::to_string(seconds) + "s", url});
  std::smatch match;
  // The match keeps iterators into this string, so it must be a named variable that lives until
  // match[1] is read.
  const std::string output = result.output.value_or("");
  // wrk prints a Non-2xx line only when such responses came; a rate that counts error answers
  // would mean nothing.
  if (output.find("Non-2xx") != std::string::npos ||
      !std::regex_search(output, match, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
    throw std::runtime_error("wrk failed:\n" + output);
  }
  return std::stod(match[1]);
}

// The last column is ours divided by nginx: 1800 against 2000 MiB/s prints 0.90, and above 1 the
// media server is the faster one.
void printRow(const std::string& name, double ours, double nginx, const std::string& unit) {
  std::printf("%-34s %12.1f %12.1f  %-8s %6.2f\n", name.c_str(), ours, nginx, unit.c_str(), ours / nginx);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 1024;
  int seconds = 5;
  // Options are read in pairs: an unknown name is skipped with its value, and a last option
  // without a value is not read.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--size-mib") sizeMiB = std::stoull(argv[i + 1]);
    else if (option == "--seconds") seconds = std::stoi(argv[i + 1]);
  }
  try {
    TempDir folder;
    const fs::path www = folder.path() / "www";
    fs::create_directory(www);
    const fs::path video = www / "1.movie.mp4";
    // The shift turns MiB into bytes: the default of 1024 becomes 1,073,741,824.
    writeVideo(video, sizeMiB << 20);

    Value items = Value::array();
    items.push_back({{"videopath", "/videos/1.movie.mp4"}, {"videopathreal", video.string()},
                     {"posterpath", "/posters/1.movie.jpg"}, {"posterpathreal", (www / "1.movie.jpg").string()}});
    // Adds 9,999 entries to the first one, for 10,000 in all. Only the first names a video written
    // here; the others just give the list its length.
    for (int i = 2; i <= 10000; ++i) {
      const std::string name = std::to_string(i) + ".movie.mp4";
      items.push_back({{"videopath", "/videos/" + name}, {"videopathreal", "/srv/media/" + name},
                       {"posterpath", "/posters/" + name + ".jpg"}, {"posterpathreal", "/srv/media/" + name + ".jpg"},
                       {"title", "Movie number " + std::to_string(i)}});
    }
    const Value record = {{"items", items}, {"host", "bench"}};
    // nginx serves this file as /list, while the media server gets the same record directly.
    std::ofstream(www / "list.json") << corvanto::foundation::prettyPrintedJson(record);

    auto server = std::make_shared<corvanto::httpserver::KestiHttpServerInner>();
    server->loadVideoListInfo(record);
    const int ourPort = freeLoopbackPort();
    std::mutex mutex;
    std::condition_variable reported;
    std::optional<bool> started;
    // The mutex is not held during this call, so the callback may run at any moment, even before
    // the wait below begins; the predicate on started then ends the wait at once.
    server->startServerWithIPAddress("127.0.0.1", ourPort, [&](bool success, auto, auto, auto) {
      std::lock_guard lock(mutex);
      started = success;
      reported.notify_all();
    });
    {
      std::unique_lock lock(mutex);
      reported.wait_for(lock, std::chrono::seconds(10), [&] { return started.has_value(); });
      // Still empty after 10 s counts as a failure, just like a reported false.
      if (!started.value_or(false)) throw std::runtime_error("the media server did not start");
    }
    // Asked for once the media server has started, so the kernel does not offer the port it
    // already holds.
    const int nginxPort = freeLoopbackPort();
    Nginx nginx(folder.path(), www, nginxPort);

    const std::string ours = "http://127.0.0.1:" + std::to_string(ourPort);
    const std::string theirs = "http://127.0.0.1:" + std::to_string(nginxPort);
    const double mib = static_cast<double>(sizeMiB);
    const std::uint64_t bytes = sizeMiB << 20;
    const std::string movie = "/video/1.movie.mp4";

    std::printf("%-34s %12s %12s  %-8s %6s\n", "measure", "corvanto", "nginx", "unit", "ratio");
    // Warm the page cache once so neither side pays for the disk.
    curlSeconds(theirs + movie, bytes);
    // Size over time gives the throughput: 1024 MiB in 0.5 s is 2048 MiB/s. The two downloads run
    // one after the other, so they do not compete.
    printRow("1 client, " + std::to_string(sizeMiB) + " MiB", mib / curlSeconds(ours + movie, bytes),
             mib / curlSeconds(theirs + movie, bytes), "MiB/s");
    // Eight full copies are moved, hence the factor 8 over the shared elapsed time.
    printRow("8 clients at once, total", 8 * mib / parallelSeconds(ours + movie, bytes, 8),
             8 * mib / parallelSeconds(theirs + movie, bytes, 8), "MiB/s");
    printRow("/list of 10,000 items, 8 conns", wrkRequestsPerSecond(ours + "/list", seconds),
             wrkRequestsPerSecond(theirs + "/list", seconds), "req/s");

    // The stop may finish later, so the loop below gives it up to 200 times 50 ms, or 10 s, before
    // the locals are destroyed.
    server->stopServer();
    for (int i = 0; i < 200 && server->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "httpserver_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
