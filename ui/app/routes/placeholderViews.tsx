import { useParams } from "react-router";

// Plain stand-ins for the routed views until each view is built. The
// data-route attribute (and the route's parameter) tells end-to-end tests
// which route rendered.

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
