unit Buffers;

interface

procedure RunBuffers;

implementation

procedure RunBuffers;
begin
  WriteLn('Buffers');
end;

end.
