#pragma once
// The colour quantiser behind 256-colour pictures runs on an OpenMP thread
// pool whose idle threads spin for a while before they sleep. On a machine
// with few cores that spinning takes the core the video decoder needs, for
// the same pictures. The run-time reads its waiting policy once, when it
// is loaded, before main runs; so a program that wants passive waiting
// starts itself again with the policy in its environment.
namespace framory {

// Call first thing in main. Unless OMP_WAIT_POLICY is already set (by the
// user, or by the first start), sets it to PASSIVE and replaces the process
// with a fresh start of the same program and arguments. Returns only when
// nothing needs doing or the new start failed; the program then goes on as
// it is.
void StartWithPassiveThreadWaiting(char* argv[]);

}  // namespace framory
