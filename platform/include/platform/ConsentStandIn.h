// The desktop stand-in for the consent SDK: a real consent dialog (an engine UI canvas),
// the answer kept in a file of its own in the data folder, and each path forceable.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/Consent.h"

namespace platform {

// --consent auto|not-required|required|update-fails|form-fails
enum class ConsentMode {
  Auto,         // "required" until the player has answered once, "obtained" afterwards
  NotRequired,  // no form; consent is not required
  Required,     // the dialog is asked again on every launch
  UpdateFails,  // updating the consent information fails
  FormFails,    // the form never loads
};
std::optional<ConsentMode> ParseConsentMode(std::string_view text);  // nullopt for anything else
std::string_view ConsentModeName(ConsentMode mode);

struct ConsentStandInOptions {
  ConsentMode mode = ConsentMode::Auto;
  // Folder of the answer file; empty: engine::Application::persistentDataPath().
  std::string dataDir;
};

// The answer file inside the data folder.
inline constexpr std::string_view kConsentStandInFile = "consent-standin.json";

// Dialog: canvas "Consent" with the buttons "Consent_OnClick" (consent) and
// "NoConsent_OnClick" (do not consent).
std::shared_ptr<Consent> MakeConsentStandIn(const ConsentStandInOptions& options);

// Installs a fresh stand-in as the process's consent SDK.
void InstallConsentStandIn(const ConsentStandInOptions& options);

}  // namespace platform
