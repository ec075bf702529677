import { useParams } from "react-router";

// Plain stand-ins for the routed views until each view is built. The
// data-route attribute (and the route's parameter) tells end-to-end tests
// which route rendered.

export function ArcPlaceholder() {
  const { id = "" } = useParams();
  return (
    <section data-route="arc" data-arc-id={id}>
      <h1>Writing arc</h1>
      <p>{id}</p>
    </section>
  );
}
