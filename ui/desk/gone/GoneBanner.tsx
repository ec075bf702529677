import { useState } from "react";
import { Button } from "../../controls";
import type { StoredDocument } from "../../sync";
import { DeleteFromDesk } from "./DeleteFromDesk";
import {
  CLOSE_ACTION,
  GONE_HEADING,
  GONE_SPOKEN,
  KEEP_ACTION,
  closeFailedSentence,
  goneBannerBody,
  keepActionName,
  keepSentence,
} from "./goneMessages";
import { useGoneActions } from "./useGoneActions";

/** Over a piece the service deleted forever: keep its words, close it, or delete it from this desk. */
export function GoneBanner({ doc }: { doc: StoredDocument }) {
  const actions = useGoneActions();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  async function run(work: () => Promise<string | null>) {
    setBusy(true);
    setFailure(null);
    try {
      setFailure(await work());
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="gone-banner" data-gone-banner="" aria-labelledby={`gone-${doc.localId}`}>
      <h2 id={`gone-${doc.localId}`}>{GONE_HEADING}</h2>
      <p className="visually-hidden" role="status">
        {GONE_SPOKEN}
      </p>
      {goneBannerBody(doc).map((paragraph) => (
        <p key={paragraph}>{paragraph}</p>
      ))}
      {failure !== null && (
        <p className="gone-banner__failure" role="alert">
          {failure}
        </p>
      )}
      <div className="gone-banner__actions">
        <Button
          variant="primary"
          aria-label={keepActionName(doc)}
          isDisabled={busy}
          onPress={() =>
            void run(async () => {
              const result = await actions.keep(doc.localId);
              return result.outcome === "failed" ? keepSentence(result) : null;
            })
          }
        >
          {KEEP_ACTION}
        </Button>
        <Button isDisabled={busy} onPress={() => void run(async () => closeFailedSentence(await actions.close(doc.localId)))}>
          {CLOSE_ACTION}
        </Button>
        <DeleteFromDesk
          doc={doc}
          disabled={busy}
          onConfirmed={() =>
            void run(async () => {
              await actions.remove(doc.localId);
              return null;
            })
          }
        />
      </div>
    </section>
  );
}
