// kyhost: the stand-in host application. `kyhost SCRIPT` plays a session script.
#include "Session.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kyhost::Session::Help();
    return 0;
  }
  if (argc != 2) {
    std::cerr << kyhost::Session::Help();
    return 2;
  }
  kyhost::Session session(std::cout);
  return session.RunFile(argv[1]);
}
