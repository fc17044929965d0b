// Consent: the seam to a user-consent SDK (the question "may ads be personalised?").
// A real SDK can fill it later; the desktop build installs a stand-in (ConsentStandIn.h).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// As the SDK reports it. Only the four values below exist.
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

struct ConsentError {
  std::string message;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
};

using ConsentCallback = std::function<void(const std::optional<ConsentError>& error)>;

// A loaded consent form, ready to be shown once or more.
class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  // Puts the form on screen; `dismissed` comes once, when the user closes it.
  virtual void Show(ConsentCallback dismissed) = 0;
};

using ConsentFormCallback =
    std::function<void(std::shared_ptr<ConsentForm> form, const std::optional<ConsentError>& error)>;

// Every callback comes on the main thread, later than the call that asked for it.
class Consent {
 public:
  virtual ~Consent() = default;

  // Refreshes what the SDK knows; `done` comes once, with an error or without one.
  virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, ConsentCallback done) = 0;
  virtual bool IsConsentFormAvailable() const = 0;
  virtual ConsentStatus GetConsentStatus() const = 0;
  // `done` comes with a form, or with an error and no form.
  virtual void LoadConsentForm(ConsentFormCallback done) = 0;

  // The status says only whether the question has been answered ("obtained"), not how.
  // A user who refused must not be passed on as consenting, so the SDK also tells
  // whether the stored answer is a refusal. SDKs that cannot tell answer false.
  virtual bool UserDeclined() const { return false; }
};

// The consent SDK of this process. Until one is installed, the first call installs the
// desktop stand-in with its default options. Main thread only.
Consent& ConsentSdk();
void InstallConsentSdk(std::shared_ptr<Consent> sdk);  // nullptr: back to the default

}  // namespace platform
