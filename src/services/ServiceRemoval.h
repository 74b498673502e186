#pragma once

class RunState;

// Stops (pass 1) or deletes (pass 2) the services that the profile's service
// table names for that pass, logging each action and counting it in the run's
// tallies. Silent where the platform has no service control manager.
void removeViralServices(RunState& run, int pass);
