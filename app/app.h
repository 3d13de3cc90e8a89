// The application: command line, threads, frame loop and shutdown.
#pragma once

// Runs the program with its command-line tokens; returns the process exit code.
int app_main(int argc, char** argv);
