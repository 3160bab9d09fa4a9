#pragma once

// A copy opened in another program and saved there goes back into its container: in its
// entry's place, or as a new entry when the container changed meanwhile, after asking.

namespace quiver {

class TCommandRunner;
class TEditedCopies;
struct TEditedCopy;

class TPutBack {
public:
    TPutBack(TCommandRunner& runner, TEditedCopies& edited) : FRunner(runner), FEdited(edited) {}

    // Asks, then rebuilds the copy's container as a job. false: the user declined and
    // nothing was changed.
    bool Run(const TEditedCopy& copy);

private:
    TCommandRunner& FRunner;
    TEditedCopies& FEdited;
    // "Always for this session" was the answer.
    bool FAlways = false;
};

}  // namespace quiver
