#pragma once
// Whether the computer has an internet connection, for the status-bar indicator and the
// questions asked before network actions.
//
// Without a vendor site configured (the default) the answer is "not connected" and nothing is
// looked at or sent. With a site, the system's own network state answers where Qt has a backend
// for it (QNetworkInformation: read locally, nothing sent). Otherwise the site is tried: a TCP
// connection to its host and port, started without waiting, at most one at a time, given up
// after ProbeTimeoutMs; Connected() answers with the last finished try.
// Tests fix the answer with SetTestState.
#include <QUrl>
#include <optional>

namespace InternetState {

constexpr int ProbeTimeoutMs = 2500;

QUrl VendorSite();
// The site whose reachability counts; an empty or non-web address means none.
void SetVendorSite(const QUrl &site);

bool Connected();

// ---- tests ----
// A fixed answer; std::nullopt returns to the real rule.
void SetTestState(std::optional<bool> connected);
// false: never use the system's network state, always try the site.
void SetSystemStateAllowed(bool allowed);
// Connection tries started since the start or the last reset.
int ProbeCount();
void ResetProbeCount();

} // namespace InternetState
