import { useParams } from "react-router";

// Plain stand-ins for the routed views until each view is built. The
// data-route attribute (and the route's parameter) tells end-to-end tests
// which route rendered.

export function HomePlaceholder() {
  return (
    <section data-route="home">
      <h1>Your desk</h1>
    </section>
  );
}

export function DeskPlaceholder() {
  const { localId = "" } = useParams();
  return (
    <section data-route="desk" data-local-id={localId}>
      <h1>Desk</h1>
      <p>{localId}</p>
    </section>
  );
}

export function ProjectPlaceholder() {
  const { projectId = "" } = useParams();
  return (
    <section data-route="project" data-project-id={projectId}>
      <h1>Project</h1>
      <p>{projectId}</p>
    </section>
  );
}

export function ArcPlaceholder() {
  const { id = "" } = useParams();
  return (
    <section data-route="arc" data-arc-id={id}>
      <h1>Writing arc</h1>
      <p>{id}</p>
    </section>
  );
}

export function TrashPlaceholder() {
  return (
    <section data-route="trash">
      <h1>Trash</h1>
    </section>
  );
}
