// Handler of the command "ImportPDMStubes", the import of pipelines from a PDMS XML file.
// Not built yet: it writes a debug line saying so and does nothing else.
#pragma once

class KYRVariant;

void ImportPdmsTubes(KYRVariant* pArg);
