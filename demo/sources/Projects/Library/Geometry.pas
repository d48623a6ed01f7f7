unit Geometry;

interface

procedure RunGeometry;

implementation

procedure RunGeometry;
begin
  WriteLn('Geometry');
end;

end.
