/*
 * Hands the arguments after the program name to run and returns its status; a std::exception that
 * escapes gives status 1.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "pico_extractor/cli.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pico_extractor::run(args, pico_extractor::tool_base_folder(argc > 0 ? argv[0] : nullptr), std::cout,
                               std::cerr);
  } catch (const std::exception& e) {
    // Keeps earlier output ahead of the error line.
    std::cout.flush();
    std::cerr << "Error: " << e.what() << "\n";
    return 1;
  }
}
