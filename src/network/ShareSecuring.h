#pragma once
#include <cstdint>

class MachineActions;
class Quarantine;

// Securing the machine's network shares after a run that found the threat.
// Both forms load their libraries, look every entry point up by name and free
// the libraries before returning, so the program loads on both families; every
// write goes through `actions`, each share's state before it into `quarantine`. Both
// set the two counts to 0 first; a missing library or entry point, or a share
// key that cannot be opened, leaves everything as it was and answers 0.

// NT family: ordinary shares (the values of the lanmanserver Shares key) that
// are open to everyone are written administrators-only; other shares are not
// written at all. The administrative drive shares C$ to Z$ get the
// administrators-only descriptor (not counted as found), or are deleted with
// `deleteAdminShares`. Secured counts the shares whose administrators-only
// write succeeded. Answers 1 when the step ran.
int secureSharesNT(MachineActions& actions, Quarantine& quarantine, uint32_t* sharesFound,
                   uint32_t* sharesSecured, int fixShares, int deleteAdminShares);

// Windows 95 family: ordinary shares (the subkeys of the LanMan key, except
// names whose second character is '$') that have neither password get the
// given ones, upper-cased and cut to 8 characters; no other share is written.
// Secured counts the shares whose write with a password succeeded. With
// `deleteAdminShares` the shares C$ to Z$ and their LanMan subkeys are
// deleted. The share records read and written are wiped before it returns.
// Answers 1 when the step ran.
int secureShares9x(MachineActions& actions, Quarantine& quarantine, uint32_t* sharesFound,
                   uint32_t* sharesSecured, const char* rwPassword, const char* roPassword,
                   int fixShares, int deleteAdminShares);
