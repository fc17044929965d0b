// lunder-devserver: command line of the local configuration and error-report server.
// Parses the flags, binds, prints where it listens and serves until interrupted.
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

#include <CLI/CLI.hpp>

#include "DevServer.h"

int main(int argc, char** argv) {
  CLI::App app{"Local stand-in for the toolkit's configuration and error-report servers"};
  devserver::Options options;
  std::string config, reports, apiKey;
  app.add_option("--port", options.port, "Port to listen on (0 picks a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--bind", options.bind, "Address to listen on")->capture_default_str();
  app.add_option("--config", config,
                 "JSON file with the configuration record to answer with (or a whole reply)")
      ->check(CLI::ExistingFile);
  app.add_option("--reports", reports, "File the received reports are appended to, one JSON a line");
  app.add_option("--api-key", apiKey, "Refuse requests that do not carry this API key");
  CLI11_PARSE(app, argc, argv);
  if (!config.empty()) options.configFile = config;
  if (!reports.empty()) options.reportsFile = reports;
  if (!apiKey.empty()) options.apiKey = apiKey;

  // Past a file-size limit a write must fail (and the report be answered 500), not end the
  // server.
  std::signal(SIGXFSZ, SIG_IGN);

  // Signals are taken by one waiting thread, so stopping the server happens outside a
  // signal handler. Blocked before any other thread exists, so every thread inherits it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  devserver::DevServer server(options);
  int port = 0;
  try {
    port = server.Bind();
  } catch (const devserver::StartupError& e) {
    std::cerr << "lunder-devserver: " << e.what() << std::endl;
    return 2;
  }
  std::cout << "lunder-devserver listening on http://" << options.bind << ":" << port
            << "/ (configuration: POST /initialiser/initGame, reports: POST /reporter/reportError)"
            << std::endl;

  std::thread waiter([&server, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
  });
  bool ok = server.Run();
  // Run() also returns when serving failed; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return ok ? 0 : 1;
}
