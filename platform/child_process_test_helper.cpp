// The child the child-process tests start: prints each argument on a line
// of its own on standard output, "err" on standard error, then does what
// its first argument says: "exit:N" exits with N, "hang" sleeps for a
// minute, "crash" aborts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  std::fputs("err\n", stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  if (argc < 2) return 0;
  if (std::strncmp(argv[1], "exit:", 5) == 0) return std::atoi(argv[1] + 5);
  if (std::strcmp(argv[1], "hang") == 0) {
    std::this_thread::sleep_for(std::chrono::minutes(1));
  }
  if (std::strcmp(argv[1], "crash") == 0) std::abort();
  return 0;
}
