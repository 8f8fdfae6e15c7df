// What "Add leader" and "Add to existing leader" write into the specification once the reactor
// has placed or picked the leader: the record's Position and an entry of the leader's link.
#pragma once

#include <KYRVariant.h>

class CSpecification;

// For a new leader (createNew) the record's Position becomes 0; for an existing one only a
// negative or missing Position does. Then the leader's object link gets an entry for the record.
// An existing leader whose object has no link in the specification changes nothing: a host log
// line, false. False as well without a specification or record.
bool AttachRecordToLeader(CSpecification* specification, int recordId, const KYRVariant& leaderId, bool createNew);
